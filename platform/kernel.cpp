// Per-thread error state.
#include "platform/windows.h"

namespace Windows {

namespace {
thread_local DWORD LastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return LastError; }

void SetLastError(DWORD AErrorCode) { LastError = AErrorCode; }

}  // namespace Windows
