// Feeds arbitrary bytes to the package-note reader as the image of a file: it
// must give a verdict reading only inside the image, and a record it finds
// must either parse and write back to the same bytes or raise EPackageError.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "classlib/Packages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    // Reads as a file does: what lies past the end is not there.
    const SysUtils::TImageReader Read = [&](uint64_t AOffset, void* AOut, size_t ACount) {
        if (AOffset > ASize || ACount > ASize - AOffset) return false;
        if (ACount > 0) std::memcpy(AOut, AData + AOffset, ACount);
        return true;
    };
    std::vector<uint8_t> Record;
    const SysUtils::TPackageNoteFind Found = SysUtils::FindPackageNote(ASize, Read, Record);
    if (Found != SysUtils::TPackageNoteFind::Found) {
        if (!Record.empty()) __builtin_trap();
        return 0;
    }
    if (Record.size() > ASize) __builtin_trap();
    try {
        const SysUtils::TPackageInfo Info = SysUtils::ParsePackageInfo(Record.data(), Record.size());
        if (SysUtils::MakePackageInfo(Info) != Record) __builtin_trap();
    } catch (const SysUtils::EPackageError&) {
    }
    return 0;
}
