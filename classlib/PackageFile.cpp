// A package file read as a file, before it is loaded: its package note.
//
// The file is untrusted until it is known to be a package: every offset and
// size it gives is checked against what the file holds before it is used, no
// amount is allocated that the file has not been seen to hold, and nothing of
// it is mapped or run.
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "classlib/Packages.h"

namespace SysUtils {

namespace {

// This machine's ELF class and byte order: a file of another cannot be loaded.
using TEhdr = ElfW(Ehdr);
using TPhdr = ElfW(Phdr);
constexpr unsigned char NativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char NativeData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Notes are a few hundred bytes; a note segment larger than this is no
// package's and is not read.
constexpr uint64_t MaxNoteSegment = 1 << 20;
// More program headers than any linker writes for a shared object.
constexpr uint16_t MaxProgramHeaders = 512;

uint32_t Word32(const uint8_t* AData) {
    uint32_t Value;
    std::memcpy(&Value, AData, sizeof Value);
    return Value;
}

// Pads ASize to AAlign (a power of two), or false when that overflows.
bool Padded(uint64_t ASize, uint64_t AAlign, uint64_t& AResult) {
    if (ASize > UINT64_MAX - (AAlign - 1)) return false;
    AResult = (ASize + AAlign - 1) & ~(AAlign - 1);
    return true;
}

// The package notes of one note segment: how many, the first one's record.
void ScanNotes(const std::vector<uint8_t>& ASegment, uint64_t AAlign, int& ACount, std::vector<uint8_t>& ARecord) {
    const uint64_t Size = ASegment.size();
    uint64_t At = 0;
    while (Size - At >= 12) {
        const uint8_t* Header = ASegment.data() + At;
        const uint32_t NameSize = Word32(Header), DescSize = Word32(Header + 4), Type = Word32(Header + 8);
        uint64_t NameSpan = 0, DescSpan = 0;
        // A note that runs past its segment ends the segment's notes (as readelf and the loader take it).
        if (!Padded(NameSize, AAlign, NameSpan) || !Padded(DescSize, AAlign, DescSpan)) return;
        const uint64_t Left = Size - At - 12;
        if (NameSpan > Left || DescSize > Left - NameSpan) return;
        const uint8_t* Name = Header + 12;
        if (Type == PackageNoteType && NameSize == sizeof(PackageNoteOwner) &&
            std::memcmp(Name, PackageNoteOwner, sizeof(PackageNoteOwner)) == 0) {
            if (++ACount == 1) ARecord.assign(Name + NameSpan, Name + NameSpan + DescSize);
        }
        // The last note's descriptor may stop short of its padding.
        if (DescSpan > Left - NameSpan) return;
        At += 12 + NameSpan + DescSpan;
    }
}

}  // namespace

TPackageNoteFind FindPackageNote(uint64_t AImageSize, const TImageReader& ARead, std::vector<uint8_t>& ARecord) {
    ARecord.clear();
    TEhdr Header;
    if (AImageSize < sizeof Header || !ARead(0, &Header, sizeof Header)) return TPackageNoteFind::NotElf;
    if (std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 || Header.e_ident[EI_CLASS] != NativeClass ||
        Header.e_ident[EI_DATA] != NativeData || Header.e_ident[EI_VERSION] != EV_CURRENT ||
        Header.e_type != ET_DYN || Header.e_phentsize != sizeof(TPhdr) || Header.e_phnum == 0 ||
        Header.e_phnum > MaxProgramHeaders)
        return TPackageNoteFind::NotElf;
    const uint64_t TableSize = uint64_t(Header.e_phnum) * sizeof(TPhdr);
    if (Header.e_phoff > AImageSize || TableSize > AImageSize - Header.e_phoff) return TPackageNoteFind::NotElf;
    std::vector<TPhdr> Table(Header.e_phnum);
    if (!ARead(Header.e_phoff, Table.data(), TableSize)) return TPackageNoteFind::NotElf;

    // ARecord is only written once the whole table has been read: a bad
    // segment after the note makes the file a broken one, note or not.
    int Count = 0;
    std::vector<uint8_t> Record, Segment;
    for (const TPhdr& Entry : Table) {
        if (Entry.p_type != PT_NOTE) continue;
        if (Entry.p_offset > AImageSize || Entry.p_filesz > AImageSize - Entry.p_offset)
            return TPackageNoteFind::NotElf;
        if (Entry.p_filesz > MaxNoteSegment) continue;
        Segment.resize(Entry.p_filesz);
        if (!ARead(Entry.p_offset, Segment.data(), Segment.size())) return TPackageNoteFind::NotElf;
        // Notes are padded to 4 bytes, or to 8 in a segment aligned so (GNU property notes).
        ScanNotes(Segment, Entry.p_align == 8 ? 8 : 4, Count, Record);
    }
    if (Count != 1) return TPackageNoteFind::NoNote;
    ARecord = std::move(Record);
    return TPackageNoteFind::Found;
}

TPackageInfo ReadPackageFileInfo(const std::string& AFile) {
    const std::string CannotLoad = "Cannot load package " + AFile + ": ";
    // Not opened unless it is a regular file: a FIFO would block the open and
    // every read, and opening a device may do something.
    struct stat Status {};
    if (stat(AFile.c_str(), &Status) != 0) throw EPackageError(CannotLoad + std::strerror(errno));
    if (!S_ISREG(Status.st_mode)) throw EPackageError(AFile + " is not a regular file");
    const int Fd = open(AFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0) throw EPackageError(CannotLoad + std::strerror(errno));
    struct TClose {
        int Fd;
        ~TClose() { close(Fd); }
    } Close{Fd};
    // Replaced between the two looks: the file open is what counts.
    if (fstat(Fd, &Status) != 0 || !S_ISREG(Status.st_mode)) throw EPackageError(AFile + " is not a regular file");

    const auto Read = [Fd](uint64_t AOffset, void* AData, size_t ASize) {
        auto* Out = static_cast<uint8_t*>(AData);
        while (ASize > 0) {
            const ssize_t Got = pread(Fd, Out, ASize, off_t(AOffset));
            if (Got < 0 && errno == EINTR) continue;
            if (Got <= 0) return false;
            Out += Got;
            AOffset += uint64_t(Got);
            ASize -= size_t(Got);
        }
        return true;
    };
    std::vector<uint8_t> Record;
    switch (FindPackageNote(uint64_t(Status.st_size), Read, Record)) {
        case TPackageNoteFind::NotElf:
            throw EPackageError(CannotLoad + "not an ELF shared object for this machine");
        case TPackageNoteFind::NoNote:
            throw EPackageError(AFile + " is not a package");
        case TPackageNoteFind::Found:
            break;
    }
    TPackageInfo Info;
    try {
        Info = ParsePackageInfo(Record.data(), Record.size());
    } catch (const EPackageError&) {
        throw EPackageError(AFile + " is not a package");
    }
    if (!(Info.Flags & pfPackageModule)) throw EPackageError(AFile + " is not a package");
    return Info;
}

}  // namespace SysUtils
