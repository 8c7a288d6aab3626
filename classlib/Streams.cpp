// TStream and the memory and file streams.
//
// Positions: every stream refuses a negative position (EStreamError) and allows
// one past the end; reading there yields nothing, and writing to a memory stream
// there fills the gap with zeros, as a file does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "classlib/Classes.h"

namespace Classes {

namespace {
constexpr int64_t MaxInt64 = std::numeric_limits<int64_t>::max();

// Turns an offset and origin into an absolute position without moving anything. With size 10,
// soEnd and -3 give 7, while soEnd and -11 give -1 and raise.
int64_t NewPosition(int64_t ACurrent, int64_t ASize, int64_t AOffset, TSeekOrigin AOrigin) {
    int64_t Base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? ACurrent : ASize;
    int64_t Result = 0;
    // The builtin reports overflow instead of invoking undefined behaviour, but still stores the
    // wrapped value, so after an overflow the message shows that wrapped number.
    if (__builtin_add_overflow(Base, AOffset, &Result) || Result < 0)
        throw EStreamError(SysUtils::Format("Invalid stream position %lld", static_cast<long long>(Result)));
    return Result;
}

// Memory streams hold everything in one vector; a size the machine cannot give
// surfaces as the class library's own out-of-memory error.
void ResizeBytes(std::vector<uint8_t>& AData, int64_t ANewSize) {
    try {
        // Bytes added by growth are zero, which is what fills the gap when a write starts past the
        // end.
        AData.resize(static_cast<size_t>(ANewSize));
    } catch (const std::bad_alloc&) {
        throw SysUtils::EOutOfMemory("Out of memory");
    } catch (const std::length_error&) {
        throw SysUtils::EOutOfMemory("Out of memory");
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// TStream
// ---------------------------------------------------------------------------

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

// Finds the size by seeking to the end and back, so it needs a stream that can seek. The position
// is briefly moved, then restored.
int64_t TStream::Size() {
    int64_t Pos = Seek(0, soCurrent);
    int64_t Result = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

void TStream::ReadBuffer(void* ABuffer, int64_t ACount) {
    // A zero count succeeds without calling Read, so the buffer may then be null. After a short
    // read the exception is raised, but the bytes already read stay consumed.
    if (ACount < 0 || (ACount != 0 && Read(ABuffer, ACount) != ACount)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* ABuffer, int64_t ACount) {
    if (ACount < 0 || (ACount != 0 && Write(ABuffer, ACount) != ACount)) throw EWriteError("Stream write error");
}

// A count of 0 copies the whole source from its beginning.
int64_t TStream::CopyFrom(TStream* ASource, int64_t ACount) {
    if (ACount == 0) {
        ASource->SetPosition(0);
        ACount = ASource->Size();
    }
    // A negative count, or an empty source, copies nothing and returns 0.
    if (ACount <= 0) return 0;
    const int64_t Result = ACount;
    // The buffer is capped at 64 KiB, so memory use does not grow with the count. Copying 150000
    // bytes takes chunks of 65536, 65536 and 18928.
    std::vector<uint8_t> Buffer(static_cast<size_t>(std::min<int64_t>(ACount, 64 * 1024)));
    while (ACount > 0) {
        int64_t N = std::min<int64_t>(ACount, static_cast<int64_t>(Buffer.size()));
        // A source that ends early raises EReadError here, after earlier chunks have already
        // reached this stream.
        ASource->ReadBuffer(Buffer.data(), N);
        WriteBuffer(Buffer.data(), N);
        ACount -= N;
    }
    return Result;
}

// ---------------------------------------------------------------------------
// TMemoryStream
// ---------------------------------------------------------------------------

int64_t TMemoryStream::Read(void* ABuffer, int64_t ACount) {
    int64_t Size = static_cast<int64_t>(FData.size());
    // The position may lie past the end, so this test also keeps the subtraction below from going
    // negative.
    if (ACount <= 0 || FPosition >= Size) return 0;
    int64_t N = std::min(ACount, Size - FPosition);
    std::memcpy(ABuffer, FData.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int64_t TMemoryStream::Write(const void* ABuffer, int64_t ACount) {
    if (ACount <= 0) return 0;
    // Caps the count so that End cannot overflow. The subtraction itself is sound because
    // FPosition is never negative.
    if (ACount > MaxInt64 - FPosition) ACount = MaxInt64 - FPosition;
    int64_t End = FPosition + ACount;
    // Grows only when the write passes the current end; overwriting inside the data keeps the
    // size. With size 4 and position 10, writing 3 bytes gives size 13 with bytes 4 to 9 zero. If
    // growth fails, data and position are unchanged.
    if (End > static_cast<int64_t>(FData.size())) ResizeBytes(FData, End);
    std::memcpy(FData.data() + FPosition, ABuffer, static_cast<size_t>(ACount));
    FPosition = End;
    return ACount;
}

int64_t TMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    FPosition = NewPosition(FPosition, static_cast<int64_t>(FData.size()), AOffset, AOrigin);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t ANewSize) {
    if (ANewSize < 0) throw EStreamError("Invalid stream size");
    ResizeBytes(FData, ANewSize);
    // Shrinking pulls a position beyond the new end back to it; growing leaves the position alone.
    if (FPosition > ANewSize) FPosition = ANewSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* AStream) {
    AStream->SetPosition(0);
    int64_t Count = AStream->Size();
    // The old contents are replaced before reading starts, so a failed read leaves the stream at
    // the new size without its former data.
    SetSize(Count);
    // SetSize lowers the position only when it lies past the new end, so it is reset here. The
    // read below fills FData directly, and the position stays 0 after loading.
    FPosition = 0;
    if (Count != 0) AStream->ReadBuffer(FData.data(), Count);
}

void TMemoryStream::SaveToStream(TStream* AStream) {
    // Writes the whole contents whatever FPosition is, starting at the target's current position,
    // and leaves FPosition alone.
    if (!FData.empty()) AStream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::LoadFromFile(const std::string& AFileName) {
    TFileStream Stream(AFileName, fmOpenRead);
    LoadFromStream(&Stream);
}

void TMemoryStream::SaveToFile(const std::string& AFileName) {
    // fmCreate truncates an existing file on opening, so its old contents are lost even if the
    // write then fails.
    TFileStream Stream(AFileName, fmCreate);
    SaveToStream(&Stream);
}

// ---------------------------------------------------------------------------
// TCustomMemoryStream
// ---------------------------------------------------------------------------

int64_t TCustomMemoryStream::Read(void* ABuffer, int64_t ACount) {
    if (ACount <= 0 || FPosition >= FSize) return 0;
    int64_t N = std::min(ACount, FSize - FPosition);
    std::memcpy(ABuffer, FData + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int64_t TCustomMemoryStream::Write(const void*, int64_t) {
    // Raises for any count passed directly, even 0; WriteBuffer with a count of 0 returns without
    // getting here.
    throw EStreamError("Cannot write to a read-only stream");
}

int64_t TCustomMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    FPosition = NewPosition(FPosition, FSize, AOffset, AOrigin);
    return FPosition;
}

// ---------------------------------------------------------------------------
// TFileStream
// ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& AFileName, TFileMode AMode) {
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    int Flags = O_CLOEXEC;
    switch (AMode) {
        case fmOpenRead: Flags |= O_RDONLY; break;
        case fmOpenWrite: Flags |= O_WRONLY; break;
        case fmOpenReadWrite: Flags |= O_RDWR; break;
        case fmCreate: Flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    do {
        // The mode matters only when fmCreate makes a new file, and the process umask narrows it.
        FHandle = ::open(AFileName.c_str(), Flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
        // errno is saved first because building the message may change it.
        int Err = errno;
        throw EFOpenError("Cannot open file \"" + AFileName + "\". " + std::strerror(Err));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// Short reads and writes (signals, pipes) are retried; an I/O error ends the
// transfer and the count says how far it got, which ReadBuffer/WriteBuffer turn
// into their errors.
int64_t TFileStream::Read(void* ABuffer, int64_t ACount) {
    int64_t Done = 0;
    auto* P = static_cast<uint8_t*>(ABuffer);
    while (Done < ACount) {
        // Each call asks for at most 1 GiB, and the loop covers the rest.
        size_t Chunk = static_cast<size_t>(std::min<int64_t>(ACount - Done, 1 << 30));
        ssize_t N = ::read(FHandle, P + Done, Chunk);
        if (N < 0 && errno == EINTR) continue;
        // Zero means end of file and a negative value an error; either way the caller gets the
        // count so far.
        if (N <= 0) break;
        Done += N;
    }
    return Done;
}

int64_t TFileStream::Write(const void* ABuffer, int64_t ACount) {
    int64_t Done = 0;
    const auto* P = static_cast<const uint8_t*>(ABuffer);
    while (Done < ACount) {
        size_t Chunk = static_cast<size_t>(std::min<int64_t>(ACount - Done, 1 << 30));
        ssize_t N = ::write(FHandle, P + Done, Chunk);
        if (N < 0 && errno == EINTR) continue;
        // Stopping on 0 as well keeps a write that makes no progress from looping for ever.
        if (N <= 0) break;
        Done += N;
    }
    return Done;
}

int64_t TFileStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    int Whence = AOrigin == soBeginning ? SEEK_SET : AOrigin == soCurrent ? SEEK_CUR : SEEK_END;
    // The kernel does the position arithmetic and refuses negative results. Pipes cannot seek, so
    // they raise here too.
    off_t Result = ::lseek(FHandle, static_cast<off_t>(AOffset), Whence);
    if (Result < 0) {
        int Err = errno;
        throw EStreamError(std::string("Invalid stream position: ") + std::strerror(Err));
    }
    return static_cast<int64_t>(Result);
}

void TFileStream::SetSize(int64_t ANewSize) {
    if (ANewSize < 0) throw EStreamError("Invalid stream size");
    // ftruncate does not move the file offset, so it is noted here for the adjustment at the end.
    // A handle that cannot seek raises before the size is touched.
    int64_t Pos = Seek(0, soCurrent);
    int Rc;
    do {
        Rc = ::ftruncate(FHandle, static_cast<off_t>(ANewSize));
    } while (Rc < 0 && errno == EINTR);
    if (Rc < 0) {
        int Err = errno;
        throw EStreamError(std::string("Cannot change the file size: ") + std::strerror(Err));
    }
    if (Pos > ANewSize) Seek(ANewSize, soBeginning);
}

}  // namespace Classes
