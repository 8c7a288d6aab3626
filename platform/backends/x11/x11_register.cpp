// Kept apart from the backend so that a program using CreateX11Backend alone
// does not need the backend registry.
#include "platform/backends/x11/x11_backend.h"

namespace Windows::Backend {

void RegisterX11Backend() {
    static const bool Registered = [] {
        RegisterBackend("x11", [] { return CreateX11Backend(); });
        return true;
    }();
    (void)Registered;
}

}  // namespace Windows::Backend
