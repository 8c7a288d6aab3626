// A top-level window on the display. Only top-level windows (forms, popup
// menus) have one; child windows are rectangles inside their top-level
// window's back buffer. What the window manager makes of a request comes back
// as events (event_source.h), not as return values: it may refuse a request or
// change it on the way (a window manager places a maximized window itself).
//
// Main thread only. The window layer destroys its windows before the backend
// that made them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/event.h"
#include "platform/backend/presenter.h"
#include "platform/pixel_view.h"
#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

// What the window layer asks of a new top-level window.
struct TTopLevelParams {
    HWND Window = 0;  // the window-layer handle this backend window stands for
    int Left = 0, Top = 0, Width = 0, Height = 0;  // outer bounds in screen coordinates
    bool Borderless = false;  // no caption bar and no frame from the window manager
    bool Popup = false;  // an override-redirect popup (menus): no window-manager decoration or placement
    // Made layered (WS_EX_LAYERED): SetOpacity and SetColorKey will follow. A
    // display that composites may give such a window pixels with an alpha of
    // their own (X11: a 32-bit ARGB visual while a compositing manager runs).
    bool Layered = false;
    std::string Title;
};

// Pointer shapes a window can show: the arrow, the two-way arrows, the
// four-way move arrows, and one for each edge and corner being dragged.
enum class TCursorShape : uint8_t {
    Arrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};
constexpr int CursorShapeCount = 14;

// What a pointer-driven move or size takes hold of: an edge or corner, or the
// whole window (the numbering of _NET_WM_MOVERESIZE's directions).
enum class TMoveSizeHandle : uint8_t { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Move };

class IWindow {
public:
    virtual ~IWindow() = default;
    // What shows the window's pixels; it lives as long as the window.
    virtual IPresenter& Presenter() = 0;
    virtual void Show() {}
    virtual void Hide() {}
    // New outer bounds in screen coordinates; the display reports the bounds it
    // gives the window with Configure.
    virtual void SetBounds(int /*ALeft*/, int /*ATop*/, int /*AWidth*/, int /*AHeight*/) {}
    virtual void SetTitle(const std::string& /*ATitle*/) {}
    virtual void SetBorderless(bool /*AValue*/) {}
    // The smallest and largest outer size the window manager may give the
    // window (0 on a side: no limit there); min = max: a window that cannot be
    // sized, which tiling desktops float. Sent at creation and on each change.
    virtual void SetSizeLimits(SIZE /*AMin*/, SIZE /*AMax*/) {}
    // Asks the window manager to minimize, maximize or restore the window; the
    // state it takes is reported with ShowState (and new bounds with Configure).
    virtual void SetShowState(TShowState /*AState*/) {}
    // The window's icon for the window manager: a view of 32-bit 0xAARRGGBB
    // pixels (laid out as Bgrx32View's, the byte above red holding alpha).
    // An empty view removes it.
    virtual void SetIcon(const TPixelView& /*AIcon*/) {}
    virtual void Raise() {}
    // Asks the window manager to run its keyboard move (AMove) or size mode.
    // Returns false when that cannot be done here (the caller then runs its own loop).
    virtual bool BeginKeyboardMoveSize(bool /*AMove*/) { return false; }
    // Asks the window manager to move or size the window with the pointer, as
    // it does when its own frame is dragged, while AButton (1 left, 2 middle,
    // 3 right) stays down; AScreen is where the pointer was pressed. Returns
    // false when that cannot be done here (the caller then runs its own loop).
    virtual bool BeginPointerMoveSize(TMoveSizeHandle /*AHandle*/, int /*AButton*/, POINT /*AScreen*/) {
        return false;
    }
    // The pointer's shape over the window.
    virtual void SetCursor(TCursorShape /*AShape*/) {}
    // The whole window's opacity, 0 (invisible) to 255 (opaque). The window
    // layer presents the whole window after a change (a display may put the
    // opacity into the pixels it shows).
    virtual void SetOpacity(uint8_t /*AAlpha*/) {}
    // The colour (0x00RRGGBB) of the pixels that are no part of the window;
    // nothing: none. SetShape cuts them out in any case; a window whose pixels
    // carry alpha also shows them fully transparent. Followed by a present of
    // the whole window, as SetOpacity is.
    virtual void SetColorKey(std::optional<uint32_t> /*AKey*/) {}
    // The parts of the window that exist, in window coordinates, as bands of
    // rectangles (sorted by top, then left; the rectangles of a band share top
    // and bottom): elsewhere the window shows nothing and takes no input, which
    // goes to what lies below. Null: the whole window.
    virtual void SetShape(const std::vector<RECT>* /*ARects*/) {}
};

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
