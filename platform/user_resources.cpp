// GetGuiResources: the live entries of the handle tables.
#include "platform/kernel.h"
#include "platform/user_internal.h"

namespace Windows {

// The counts cover this process, so no other process handle is accepted. The flag is compared as a
// value, not as a mask: exactly one kind per call, and anything else sets the error and returns 0.
DWORD GetGuiResources(HANDLE AProcess, DWORD AFlags) {
    if (AProcess != GetCurrentProcess() || (AFlags != GR_GDIOBJECTS && AFlags != GR_USEROBJECTS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t Count = 0;
    if (AFlags == GR_GDIOBJECTS) {
        using namespace Gdi;
        Count = Bitmaps().Count() + Brushes().Count() + Pens().Count() + Palettes().Count() + Fonts().Count() +
                DCs().Count();
    } else {
        Count = User::State().Windows.Count() + User::MenuObjectCount() + User::IconObjectCount();
    }
    return DWORD(Count);
}

}  // namespace Windows
