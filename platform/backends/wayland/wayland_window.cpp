// A top-level window on Wayland: its surface, the xdg_toplevel role it takes
// while shown, and what the compositor's configures mean to the window layer.
//
// Configure sequence (xdg-shell): the toplevel's configure (size, states) is
// followed by the surface's configure (serial); only then do they apply.
//
//   what came               what the window does
//   ----------------------  -------------------------------------------------
//   first since Show        acks; Expose for the whole window, so that the
//                           layer presents (a present kept meanwhile goes now)
//   maximized, W x H        ShowState Maximized, Configure (0, 0, W, H); acked
//                           with the first commit of a W x H buffer (xdg-shell
//                           allows a maximized window no other size)
//   not maximized, after    ShowState Normal, Configure with the bounds the
//   maximized (0 x 0)       window had before; acked at once
//   resizing, W x H         Configure (same position, W, H): the user sizes
//                           the window through the compositor; acked at once
//   anything else           acked at once; our own size stays (a size the
//                           compositor suggests for a normal window is ignored)
//   (a maximized window that already shows a buffer of the size asked for is
//   acked at once too)
#include "platform/backends/wayland/wayland_internal.h"

#include <errno.h>

#include <algorithm>

namespace Windows::Backend::Wayland {

namespace {

const xdg_popup_listener PopupListener = {&TWaylandWindow::OnPopupConfigure, &TWaylandWindow::OnPopupDone,
                                          &TWaylandWindow::OnPopupRepositioned};
const xdg_surface_listener SurfaceListener = {&TWaylandWindow::OnSurfaceConfigure};
const xdg_toplevel_listener ToplevelListener = [] {
    xdg_toplevel_listener L{};
    L.configure = &TWaylandWindow::OnToplevelConfigure;
    L.close = &TWaylandWindow::OnToplevelClose;
    return L;
}();

int ClampSize(int AValue) { return std::clamp(AValue, 1, 32767); }

}  // namespace

TWaylandWindow::TWaylandWindow(TWaylandBackend& AOwner, const TTopLevelParams& AParams)
    : FOwner(&AOwner),
      FHandle(AParams.Window),
      FTitle(AParams.Title),
      FWantsPopup(AParams.Popup),
      FLeft(AParams.Left),
      FTop(AParams.Top),
      FWidth(ClampSize(AParams.Width)),
      FHeight(ClampSize(AParams.Height)) {
    FSurface = wl_compositor_create_surface(AOwner.Compositor());
    if (!FSurface) throw SysUtils::Exception("The Wayland compositor refused to create a surface");
    // Input events name the surface: this is how they find the window.
    wl_surface_set_user_data(FSurface, this);
    FNormal = RECT{FLeft, FTop, FWidth, FHeight};
}

TWaylandWindow::~TWaylandWindow() {
    if (!FOwner) return;
    TWaylandBackend* Owner = FOwner;
    Orphan();
    Owner->Unregister(this);
}

void TWaylandWindow::Orphan() {
    if (!FOwner) return;
    FPresenter.Close();
    DestroyRole();
    wl_surface_destroy(FSurface);
    FSurface = nullptr;
    FOwner->Flush();
    FOwner = nullptr;
}

void TWaylandWindow::CreateRole() {
    FXdgSurface = xdg_wm_base_get_xdg_surface(FOwner->WmBase(), FSurface);
    xdg_surface_add_listener(FXdgSurface, &SurfaceListener, this);
    // A popup with no window of ours on screen to belong to is a toplevel.
    if (FWantsPopup && CreatePopupRole()) return;
    FToplevel = xdg_surface_get_toplevel(FXdgSurface);
    xdg_toplevel_add_listener(FToplevel, &ToplevelListener, this);
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    xdg_toplevel_set_app_id(FToplevel, program_invocation_short_name);
    SendSizeLimits();
}

void TWaylandWindow::SendSizeLimits() {
    if (!FToplevel) return;
    xdg_toplevel_set_min_size(FToplevel, int32_t(FMinSize.cx), int32_t(FMinSize.cy));
    xdg_toplevel_set_max_size(FToplevel, int32_t(FMaxSize.cx), int32_t(FMaxSize.cy));
}

void TWaylandWindow::SetSizeLimits(SIZE AMin, SIZE AMax) {
    const auto Limit = [](LONG AValue) { return LONG(std::clamp<LONG>(AValue, 0, 32767)); };
    FMinSize = SIZE{Limit(AMin.cx), Limit(AMin.cy)};
    FMaxSize = SIZE{Limit(AMax.cx), Limit(AMax.cy)};
    if (!Alive() || !FToplevel) return;
    SendSizeLimits();
    FOwner->Flush();
}

// Popups are placed against their parent: the anchor is the popup's corner in
// the parent's coordinates as the window layer has both, so that the popup
// shows where the layer put it. The compositor may not move it (the layer
// keeps menus on the screen itself, and hit-tests them where it put them).
xdg_positioner* TWaylandWindow::Positioner() const {
    xdg_positioner* Positioner = xdg_wm_base_create_positioner(FOwner->WmBase());
    const POINT Parent = FParent->Origin();
    xdg_positioner_set_size(Positioner, FWidth, FHeight);
    xdg_positioner_set_anchor_rect(Positioner, FLeft - Parent.x, FTop - Parent.y, 1, 1);
    xdg_positioner_set_anchor(Positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(Positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(Positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_NONE);
    return Positioner;
}

bool TWaylandWindow::CreatePopupRole() {
    FParent = FOwner->PopupParent();
    if (!FParent || FParent == this) {
        FParent = nullptr;
        return false;
    }
    xdg_positioner* Positioner = this->Positioner();
    FXdgPopup = xdg_surface_get_popup(FXdgSurface, FParent->FXdgSurface, Positioner);
    xdg_positioner_destroy(Positioner);
    xdg_popup_add_listener(FXdgPopup, &PopupListener, this);
    FPopupPlaced = false;
    // A menu opened by a click takes the input while it is up (a click
    // elsewhere dismisses it); one opened by a key cannot: a compositor ends a
    // grab with a key's serial at once. A grabbing popup's child grabs too,
    // and only a grabbing popup's may.
    const uint32_t Serial = FOwner->Input().PopupGrabSerial();
    FPopupGrabbed = Serial != 0 && FOwner->Seat() && (!FParent->IsPopup() || FParent->PopupGrabbed());
    if (FPopupGrabbed) xdg_popup_grab(FXdgPopup, FOwner->Seat(), Serial);
    return true;
}

void TWaylandWindow::DestroyRole() {
    // Popups go before the window they belong to.
    if (FXdgSurface) {
        for (TWaylandWindow* Child : std::vector<TWaylandWindow*>(FOwner->Windows()))
            if (Child->FParent == this && Child->FXdgPopup) {
                Child->Hide();
                FOwner->Push(WindowEvent(TEventKind::Destroyed, Child->FHandle));
            }
    }
    if (FXdgPopup) xdg_popup_destroy(FXdgPopup);
    FXdgPopup = nullptr;
    FParent = nullptr;
    FPopupGrabbed = false;
    if (FToplevel) xdg_toplevel_destroy(FToplevel);
    if (FXdgSurface) xdg_surface_destroy(FXdgSurface);
    FToplevel = nullptr;
    FXdgSurface = nullptr;
    FConfigured = false;
    FAckPending = false;
}

void TWaylandWindow::Show() {
    if (!Alive() || FShown) return;
    FShown = true;
    CreateRole();
    // Asked for while hidden, or hidden while maximized: the window is
    // configured maximized from the start.
    if (FToplevel && (FInitialState == TShowState::Maximized || FState == TShowState::Maximized))
        xdg_toplevel_set_maximized(FToplevel);
    // The first commit has no buffer: it asks the compositor for a configure.
    wl_surface_commit(FSurface);
    if (FToplevel && (FInitialState == TShowState::Minimized || FState == TShowState::Minimized)) {
        xdg_toplevel_set_minimized(FToplevel);
        ReportState(TShowState::Minimized);
    }
    FInitialState = TShowState::Normal;
    FOwner->Flush();
}

void TWaylandWindow::Hide() {
    if (!Alive() || !FShown) return;
    FShown = false;
    // Without a buffer the surface is unmapped; without its role it can take
    // one again when shown (an xdg_surface needs a surface with no buffer).
    DestroyRole();
    FPresenter.Close();
    wl_surface_attach(FSurface, nullptr, 0, 0);
    wl_surface_commit(FSurface);
    FOwner->Input().Forget(this);
    FOwner->Flush();
}

void TWaylandWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!Alive()) return;
    // The size of a maximized window is the compositor's.
    if (FState == TShowState::Maximized) {
        AWidth = FWidth;
        AHeight = FHeight;
    } else {
        FNormal = RECT{ALeft, ATop, ClampSize(AWidth), ClampSize(AHeight)};
    }
    // Nobody on Wayland learns or sets where a window is: the position stays
    // what the layer says. The size is ours; the next present shows it.
    const bool Moved = ALeft != FLeft || ATop != FTop;
    ReportBounds(ALeft, ATop, ClampSize(AWidth), ClampSize(AHeight));
    // A popup is the exception: it is placed against its parent.
    if (Moved && FXdgPopup && xdg_popup_get_version(FXdgPopup) >= XDG_POPUP_REPOSITION_SINCE_VERSION) {
        xdg_positioner* Positioner = this->Positioner();
        xdg_popup_reposition(FXdgPopup, Positioner, ++FRepositionToken);
        xdg_positioner_destroy(Positioner);
        FOwner->Flush();
    }
}

void TWaylandWindow::SetTitle(const std::string& ATitle) {
    FTitle = ATitle;
    if (!Alive() || !FToplevel) return;
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    FOwner->Flush();
}

void TWaylandWindow::SetShowState(TShowState AState) {
    if (!Alive() || (FShown && !FToplevel)) return;
    if (!FShown) {
        FInitialState = AState;
        return;
    }
    switch (AState) {
        case TShowState::Maximized:
            // The compositor answers with a configure (wayland_window.cpp's table).
            xdg_toplevel_set_maximized(FToplevel);
            break;
        case TShowState::Normal:
            if (FState == TShowState::Maximized) {
                xdg_toplevel_unset_maximized(FToplevel);
            } else {
                // There is no request to bring a minimized window back: the
                // user does that in the compositor. Reported as asked.
                ReportState(TShowState::Normal);
            }
            break;
        case TShowState::Minimized:
            // Nothing tells a client whether it is minimized: reported as asked.
            xdg_toplevel_set_minimized(FToplevel);
            ReportState(TShowState::Minimized);
            break;
    }
    FOwner->Flush();
}

void TWaylandWindow::SetOpacity(uint8_t AAlpha) {
    if (AAlpha == FOpacity) return;
    FOpacity = AAlpha;
    FPresenter.PixelsChanged();
}

void TWaylandWindow::SetColorKey(std::optional<uint32_t> AKey) {
    if (AKey) *AKey &= 0x00FFFFFF;
    if (AKey == FColorKey) return;
    FColorKey = AKey;
    FPresenter.PixelsChanged();
}

// The shape's pixels are clear already (the colour key's); the input region
// lets clicks elsewhere through to what lies below. Applies with the next commit.
void TWaylandWindow::SetShape(const std::vector<RECT>* ARects) {
    if (!Alive()) return;
    if (!ARects) {
        wl_surface_set_input_region(FSurface, nullptr);
        return;
    }
    wl_region* Region = wl_compositor_create_region(FOwner->Compositor());
    for (const RECT& R : *ARects) wl_region_add(Region, R.left, R.top, R.right - R.left, R.bottom - R.top);
    wl_surface_set_input_region(FSurface, Region);
    wl_region_destroy(Region);
}

void TWaylandWindow::SetCursor(TCursorShape AShape) {
    if (AShape == FCursor) return;
    FCursor = AShape;
    if (Alive()) FOwner->Input().CursorChanged(this);
}

// The compositor moves or sizes the window, following the press that is
// still down; nothing tells us where the window went (the layer keeps its
// position), only a new size comes back (in the configures).
bool TWaylandWindow::BeginPointerMoveSize(TMoveSizeHandle AHandle, int AButton, POINT) {
    if (!Alive() || !FToplevel || !FOwner->Seat()) return false;
    const uint32_t Serial = FOwner->Input().HeldPressSerial(this, AButton);
    if (!Serial) return false;
    if (AHandle == TMoveSizeHandle::Move) {
        xdg_toplevel_move(FToplevel, FOwner->Seat(), Serial);
    } else {
        static constexpr xdg_toplevel_resize_edge Edges[] = {
            XDG_TOPLEVEL_RESIZE_EDGE_TOP_LEFT,    XDG_TOPLEVEL_RESIZE_EDGE_TOP,         XDG_TOPLEVEL_RESIZE_EDGE_TOP_RIGHT,
            XDG_TOPLEVEL_RESIZE_EDGE_RIGHT,       XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM,
            XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_LEFT, XDG_TOPLEVEL_RESIZE_EDGE_LEFT};
        xdg_toplevel_resize(FToplevel, FOwner->Seat(), Serial, Edges[size_t(AHandle)]);
    }
    FOwner->Input().HandOverPress(AButton);
    FOwner->Flush();
    return true;
}

// No protocol moves or sizes a window by the keyboard. Move becomes a
// click-to-move mode: the next press in the window starts the compositor's
// move. Size becomes a click-to-size mode too (from the bottom-right corner),
// while the caller's own keyboard loop sizes the window by the right and
// bottom edges meanwhile (false: the caller runs it); the press ends that loop.
bool TWaylandWindow::BeginKeyboardMoveSize(bool AMove) {
    if (!Alive() || !FToplevel || !FOwner->Seat()) return false;
    FOwner->Input().ArmPress(this, AMove);
    return AMove;
}

void TWaylandWindow::OnPopupConfigure(void* AData, xdg_popup*, int32_t AX, int32_t AY, int32_t, int32_t) {
    auto* Self = static_cast<TWaylandWindow*>(AData);
    Self->FPopupX = AX;
    Self->FPopupY = AY;
    Self->FPopupPlaced = true;
}

// The compositor dismissed the popup (a click outside the program's windows):
// to the window layer the window is gone.
void TWaylandWindow::OnPopupDone(void* AData, xdg_popup*) {
    auto* Self = static_cast<TWaylandWindow*>(AData);
    Self->FOwner->Push(WindowEvent(TEventKind::Destroyed, Self->FHandle));
}

void TWaylandWindow::OnPopupRepositioned(void*, xdg_popup*, uint32_t) {}

void TWaylandWindow::OnToplevelConfigure(void* AData, xdg_toplevel*, int32_t AWidth, int32_t AHeight,
                                         wl_array* AStates) {
    auto* Self = static_cast<TWaylandWindow*>(AData);
    Self->FNextWidth = AWidth;
    Self->FNextHeight = AHeight;
    Self->FNextMaximized = Self->FNextResizing = false;
    const auto* States = static_cast<const uint32_t*>(AStates->data);
    for (size_t I = 0; I < AStates->size / sizeof(uint32_t); ++I) {
        if (States[I] == XDG_TOPLEVEL_STATE_MAXIMIZED) Self->FNextMaximized = true;
        if (States[I] == XDG_TOPLEVEL_STATE_RESIZING) Self->FNextResizing = true;
    }
}

void TWaylandWindow::OnToplevelClose(void* AData, xdg_toplevel*) {
    auto* Self = static_cast<TWaylandWindow*>(AData);
    Self->FOwner->Push(WindowEvent(TEventKind::CloseRequest, Self->FHandle));
}

void TWaylandWindow::OnSurfaceConfigure(void* AData, xdg_surface*, uint32_t ASerial) {
    static_cast<TWaylandWindow*>(AData)->OnConfigure(ASerial);
}

void TWaylandWindow::OnConfigure(uint32_t ASerial) {
    const bool First = !FConfigured;
    FConfigured = true;
    FAckSerial = ASerial;
    FAckPending = true;
    FAckWidth = FAckHeight = 0;
    if (FXdgPopup) {
        // Where the compositor put the popup, in the layer's coordinates.
        if (FPopupPlaced && FParent) {
            const POINT Parent = FParent->Origin();
            ReportBounds(Parent.x + FPopupX, Parent.y + FPopupY, FWidth, FHeight);
        }
    } else if (FNextMaximized) {
        const int Width = FNextWidth > 0 ? FNextWidth : FWidth, Height = FNextHeight > 0 ? FNextHeight : FHeight;
        if (FState != TShowState::Maximized) ReportState(TShowState::Maximized);
        // A maximized window fills the output, whose corner is the origin.
        ReportBounds(0, 0, Width, Height);
        FAckWidth = Width;
        FAckHeight = Height;
    } else if (FState == TShowState::Maximized) {
        ReportState(TShowState::Normal);
        ReportBounds(FNormal.left, FNormal.top, FNormal.right, FNormal.bottom);
    } else if (FNextResizing && FNextWidth > 0 && FNextHeight > 0) {
        // The user sizes the window through the compositor: its size it is
        // (the compositor keeps the opposite edge in place; the position the
        // window layer has stays).
        FNormal = RECT{FLeft, FTop, ClampSize(FNextWidth), ClampSize(FNextHeight)};
        ReportBounds(FLeft, FTop, ClampSize(FNextWidth), ClampSize(FNextHeight));
    }
    // A maximized window that already shows a buffer of its size (the
    // compositor only changed its activation, say) needs no new frame.
    if (FAckWidth == 0 || FPresenter.Shows(FAckWidth, FAckHeight)) {
        xdg_surface_ack_configure(FXdgSurface, ASerial);
        FAckPending = false;
    }
    if (First) {
        TEvent Event = WindowEvent(TEventKind::Expose, FHandle);
        Event.Width = FWidth;
        Event.Height = FHeight;
        Event.TimeMs = NowMs();
        FOwner->Push(Event);
    }
    FPresenter.CommitKept();
    FOwner->Flush();
}

bool TWaylandWindow::ReadyToCommit(int AWidth, int AHeight) {
    if (!Alive() || !FShown || !FConfigured) return false;
    if (FAckPending) {
        if (AWidth != FAckWidth || AHeight != FAckHeight) return false;
        xdg_surface_ack_configure(FXdgSurface, FAckSerial);
        FAckPending = false;
    }
    return true;
}

void TWaylandWindow::ReportState(TShowState AState) {
    if (AState == FState) return;
    // The bounds to go back to are those of the window before it was maximized.
    if (AState == TShowState::Maximized && FState == TShowState::Normal) FNormal = RECT{FLeft, FTop, FWidth, FHeight};
    FState = AState;
    TEvent Event = WindowEvent(TEventKind::ShowState, FHandle);
    Event.State = AState;
    FOwner->Push(Event);
}

void TWaylandWindow::ReportBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    FOwner->Push(ConfigureEvent(FHandle, ALeft, ATop, AWidth, AHeight));
}

}  // namespace Windows::Backend::Wayland
