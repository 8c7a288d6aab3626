// Memory and file streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "classlib/Classes.h"

namespace {

using Classes::soBeginning;
using Classes::soCurrent;
using Classes::soEnd;

TEST(MemoryStream, GrowsOnWriteAndSeeksWithinReason) {
    Classes::TMemoryStream S;
    S.WriteBuffer("hello", 5);
    EXPECT_EQ(S.Position(), 5);
    EXPECT_EQ(S.Size(), 5);
    // The size is 5 here, so moving to 8 leaves bytes 5 to 7 as the gap, and the one byte written
    // at 8 makes the size 9.
    S.SetPosition(8);  // past the end: writing there fills the gap with zeros
    S.WriteBuffer("!", 1);
    ASSERT_EQ(S.Size(), 9);
    EXPECT_EQ(std::memcmp(S.Memory(), "hello\0\0\0!", 9), 0);

    char Buf[16] = {};
    // Four back from the end of 9 is 5. The first read asks for 16 bytes and gets the 4 that are
    // left, which moves the position to 9, so the second read returns 0.
    EXPECT_EQ(S.Seek(-4, soEnd), 5);
    EXPECT_EQ(S.Read(Buf, 16), 4) << "a read stops at the end";
    EXPECT_EQ(S.Read(Buf, 16), 0);
    // Both targets lie before the start: -1 directly, and 9 - 100 = -91 from the current position.
    EXPECT_THROW(S.Seek(-1, soBeginning), Classes::EStreamError);
    EXPECT_THROW(S.Seek(-100, soCurrent), Classes::EStreamError);
    EXPECT_EQ(S.Position(), 9) << "a refused seek leaves the position alone";

    // From 0 there are 9 bytes. Read would return a short count for a request of 10, while
    // ReadBuffer treats anything less than the full count as an error.
    S.SetPosition(0);
    try {
        S.ReadBuffer(Buf, 10);
        ADD_FAILURE();
    } catch (const Classes::EReadError& E) {
        EXPECT_EQ(E.Message(), "Stream read error");
    }
    S.SetSize(2);
    EXPECT_EQ(S.Size(), 2);
    // An upper bound is enough, since the test does not pin down where the failed ReadBuffer left
    // the position.
    EXPECT_LE(S.Position(), 2);
    S.Clear();
    EXPECT_EQ(S.Size(), 0);
    EXPECT_EQ(S.Position(), 0);
}

TEST(MemoryStream, ReadOnlyViewAndCopy) {
    const char Data[] = "0123456789";
    // The size 10 leaves out the terminating zero that the array also holds.
    Classes::TCustomMemoryStream View(Data, 10);
    char Buf[4] = {};
    View.Seek(6, soBeginning);
    View.ReadBuffer(Buf, 4);
    EXPECT_EQ(std::string(Buf, 4), "6789");
    EXPECT_THROW(View.Write("x", 1), Classes::EStreamError);
    try {
        View.WriteBuffer("x", 1);
        ADD_FAILURE();
    } catch (const Classes::EStreamError&) {
    }
    EXPECT_THROW(View.SetSize(3), Classes::EStreamError);

    Classes::TMemoryStream Copy;
    // The view stands at its end after the read above, so a result of 10 shows that count 0 starts
    // from the beginning and not from the current position.
    EXPECT_EQ(Copy.CopyFrom(&View, 0), 10) << "count 0 copies the whole source";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Copy.Memory()), 10), "0123456789");
    View.SetPosition(2);
    Classes::TMemoryStream Part;
    EXPECT_EQ(Part.CopyFrom(&View, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Part.Memory()), 3), "234");
    // The last copy left the view at 2 + 3 = 5, with 5 bytes to go, far fewer than 100.
    EXPECT_THROW(Part.CopyFrom(&View, 100), Classes::EReadError);
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directory.
        Dir = std::filesystem::temp_directory_path() / ("tovren_streams_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::filesystem::path Dir;
};

TEST_F(FileStreamTest, WritesReadsAndResizesFiles) {
    const std::string Name = (Dir / "a.bin").string();
    {
        // The block ends the stream's life, and so closes the file, before it is opened again
        // below.
        Classes::TFileStream F(Name, Classes::fmCreate);
        F.WriteBuffer("abcdef", 6);
        EXPECT_EQ(F.Size(), 6);
        F.SetSize(4);
        EXPECT_EQ(F.Size(), 4);
        // The write left the position at 6, and cutting the file to 4 bytes brings it back to the
        // new end.
        EXPECT_EQ(F.Position(), 4);
    }
    {
        Classes::TFileStream F(Name, Classes::fmOpenReadWrite);
        F.Seek(0, soEnd);
        F.WriteBuffer("XY", 2);
    }
    Classes::TMemoryStream M;
    M.LoadFromFile(Name);
    // The length is passed explicitly because the stream's bytes carry no terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size())), "abcdXY");
    M.SaveToFile((Dir / "b.bin").string());
    Classes::TFileStream B((Dir / "b.bin").string(), Classes::fmOpenRead);
    EXPECT_EQ(B.Size(), 6);
    char Buf[8];
    EXPECT_THROW(B.ReadBuffer(Buf, 8), Classes::EReadError);
    EXPECT_THROW(B.WriteBuffer("z", 1), Classes::EWriteError) << "opened for reading only";
    EXPECT_THROW(B.Seek(-1, soBeginning), Classes::EStreamError);
}

TEST_F(FileStreamTest, OpenFailureNamesTheFileAndTheReason) {
    const std::string Name = (Dir / "missing.bin").string();
    try {
        Classes::TFileStream F(Name, Classes::fmOpenRead);
        ADD_FAILURE();
    } catch (const Classes::EFOpenError& E) {
        // The reason comes from strerror and not from a literal, so the expected text follows the
        // C library in use.
        EXPECT_EQ(E.Message(), "Cannot open file \"" + Name + "\". " + std::strerror(ENOENT));
    }
}

}  // namespace
