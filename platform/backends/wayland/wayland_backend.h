// The Wayland display backend: top-level windows as xdg-shell toplevels on a
// Wayland compositor, pixels shown from shared-memory buffers (wl_shm).
//
// It is compiled into the run-time library, whose backend registry knows it as
// "wayland" from the start.
//
// Only the thread that created the backend may call into it; its event
// source's Wake() is the exception and may come from any thread.
//
// Wayland has no global coordinates: a client never learns where its windows
// are, and cannot place them. A window's position is therefore whatever the
// window layer last gave it (SetBounds), reported back unchanged; only the size
// comes from the compositor (maximized windows), and a maximized window stands
// at (0, 0). The screen knows neither the pointer's position nor a work area.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

struct TWaylandOptions {
    // The compositor's socket: a name under XDG_RUNTIME_DIR or an absolute
    // path; empty: the WAYLAND_DISPLAY environment variable.
    std::string Display;
};

// Connects to the compositor. Raises SysUtils::Exception ("Cannot connect to
// Wayland compositor 'wayland-1'") when it cannot, or when the compositor lacks
// what the backend needs (wl_compositor, wl_shm, xdg_wm_base).
std::unique_ptr<IBackend> CreateWaylandBackend(const TWaylandOptions& AOptions = {});

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
