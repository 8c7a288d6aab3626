// What the shared run-time library shows to programs. It is compiled with
// hidden visibility, and each public header puts its declarations between
// TOVREN_PUBLIC_BEGIN and TOVREN_PUBLIC_END: what those headers declare is the
// library's interface and is exported, everything else (the internal headers,
// helpers of a single file) stays inside the library.
#pragma once

#define TOVREN_PUBLIC_BEGIN _Pragma("GCC visibility push(default)")
#define TOVREN_PUBLIC_END _Pragma("GCC visibility pop")
