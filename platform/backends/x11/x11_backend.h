// The X11 display backend: top-level windows on an X server through Xlib,
// pixels shown with MIT-SHM where the server allows it and XPutImage otherwise.
//
// It is compiled into the run-time library, whose backend registry knows it as
// "x11" from the start.
//
// Only the thread that created the backend may call into it (Xlib is used
// without XInitThreads); its event source's Wake() is the exception and may
// come from any thread.
//
// Window bounds are those of our own X window, which is what we draw: for a
// window with a frame, the window manager's frame lies around them, and the
// window is placed with static gravity so that a position read back from a
// Configure event and handed to SetBounds does not move the window.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

struct TX11Options {
    std::string Display;  // empty: the DISPLAY environment variable
    // MIT-SHM when the server offers it; TOVREN_X11_NOSHM=1 in the environment
    // turns it off too.
    bool UseShm = true;
    // Presents whose dirty area (the bounding box of the rectangles) is smaller
    // than this many pixels go with XPutImage straight from the window's
    // buffer while the window has no shared segment yet, when the visual stores
    // pixels as we do: for them a segment would cost a second copy of the
    // window in memory and a round trip to attach it, and save little. The
    // first larger present makes the segment; the window keeps it. 0: MIT-SHM
    // from the first present.
    int ShmMinPixels = 512 * 512;
};

// Opens the display. Raises SysUtils::Exception ("Cannot open X display ':99'")
// when it cannot be opened or has no true-colour visual.
std::unique_ptr<IBackend> CreateX11Backend(const TX11Options& AOptions = {});

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
