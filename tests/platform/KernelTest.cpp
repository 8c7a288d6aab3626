// Error state is per thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/windows.h"

namespace {

using namespace Windows;

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_INVALID_HANDLE);
    DWORD SeenByOther = 12345;
    std::thread Other([&] {
        SeenByOther = GetLastError();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    });
    Other.join();
    EXPECT_EQ(SeenByOther, ERROR_SUCCESS) << "a new thread starts clean";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "another thread's failure does not leak over";

    // And a failing call on another thread reports there, not here.
    SetLastError(ERROR_SUCCESS);
    DWORD OtherError = 0;
    std::thread Failing([&] {
        DeleteObject(0);
        OtherError = GetLastError();
    });
    Failing.join();
    EXPECT_EQ(OtherError, ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
