// A presenter puts a top-level window's back buffer on the screen. The window
// layer draws every pixel itself, into one buffer per top-level window; the
// presenter only makes the rectangles that changed visible (X11: XPutImage or
// MIT-SHM into the X window; on Wayland: a copy into a wl_shm buffer attached
// to the window's surface, damaged and committed).
//
// Each window has its own (IWindow::Presenter()), which lives as long as the
// window. Main thread only.
#pragma once

#include <vector>

#include "platform/pixel_view.h"
#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

class IPresenter {
public:
    virtual ~IPresenter() = default;
    // Makes the given dirty rectangles (window coordinates) of the window's back
    // buffer visible: a view of 32-bit 0x00RRGGBB pixels, top-down rows
    // (Bgrx32View), locked for the call. The pixels may change once the call
    // returns: a display that reads them later keeps a copy.
    virtual void Present(const TPixelView& /*ABuffer*/, const std::vector<RECT>& /*ADirty*/) {}
    // How many presents the display has put on the screen: those made after
    // the display last showed the window (mapped it and exposed its contents).
    virtual unsigned FramesShown() const { return 0; }
};

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
