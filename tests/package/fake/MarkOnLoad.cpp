// Runs as soon as the dynamic loader opens the library, before anyone asks it
// anything: appends "opened" to the file TOVREN_FAKE_MARKER names, so that a
// test sees whether a file it expects refused unopened was opened all the same.
#include <cstdio>
#include <cstdlib>

void TovrenFakeMark(const char* AWhat) {
    const char* File = std::getenv("TOVREN_FAKE_MARKER");
    if (!File) return;
    if (std::FILE* Out = std::fopen(File, "a")) {
        std::fputs(AWhat, Out);
        std::fputs("\n", Out);
        std::fclose(Out);
    }
}

namespace {
[[gnu::constructor]] void MarkOpened() { TovrenFakeMark("opened"); }
}  // namespace
