// Kernel services: critical sections, sleeping, the process's pseudo-handle.
#pragma once

#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows {

// A lock that the thread holding it may enter again; it must then leave it as
// many times as it entered. Entering one that was never initialised (or has
// been deleted) is undefined, as on Win32.
struct CRITICAL_SECTION {
    void* Lock = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* ASection);
void DeleteCriticalSection(CRITICAL_SECTION* ASection);
void EnterCriticalSection(CRITICAL_SECTION* ASection);
void LeaveCriticalSection(CRITICAL_SECTION* ASection);
// TRUE when the section was entered without waiting.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* ASection);
// Sleeps at least AMilliseconds (0 gives up the rest of the time slice).
void Sleep(DWORD AMilliseconds);
// The pseudo-handle that stands for the calling process.
inline HANDLE GetCurrentProcess() { return HANDLE(0xFFFFFFFFu); }

}  // namespace Windows

TOVREN_PUBLIC_END
