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
//   anything else           acked at once; our own size stays (a size the
//                           compositor suggests for a normal window is ignored)
//   (a maximized window that already shows a buffer of the size asked for is
//   acked at once too)
#include "platform/backends/wayland/wayland_internal.h"

#include <errno.h>

#include <algorithm>

namespace Windows::Backend::Wayland {

namespace {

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
      FLeft(AParams.Left),
      FTop(AParams.Top),
      FWidth(ClampSize(AParams.Width)),
      FHeight(ClampSize(AParams.Height)) {
    // Popups (menus) are shown as toplevels of their own for now: xdg_popup
    // needs the serial of the input that opened them, and input comes later.
    FSurface = wl_compositor_create_surface(AOwner.Compositor());
    if (!FSurface) throw SysUtils::Exception("The Wayland compositor refused to create a surface");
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
    FToplevel = xdg_surface_get_toplevel(FXdgSurface);
    xdg_toplevel_add_listener(FToplevel, &ToplevelListener, this);
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    xdg_toplevel_set_app_id(FToplevel, program_invocation_short_name);
}

void TWaylandWindow::DestroyRole() {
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
    if (FInitialState == TShowState::Maximized || FState == TShowState::Maximized)
        xdg_toplevel_set_maximized(FToplevel);
    // The first commit has no buffer: it asks the compositor for a configure.
    wl_surface_commit(FSurface);
    if (FInitialState == TShowState::Minimized || FState == TShowState::Minimized) {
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
    FPresenter.Close();
    wl_surface_attach(FSurface, nullptr, 0, 0);
    wl_surface_commit(FSurface);
    DestroyRole();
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
    ReportBounds(ALeft, ATop, ClampSize(AWidth), ClampSize(AHeight));
}

void TWaylandWindow::SetTitle(const std::string& ATitle) {
    FTitle = ATitle;
    if (!Alive() || !FToplevel) return;
    xdg_toplevel_set_title(FToplevel, FTitle.c_str());
    FOwner->Flush();
}

void TWaylandWindow::SetShowState(TShowState AState) {
    if (!Alive()) return;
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

void TWaylandWindow::OnToplevelConfigure(void* AData, xdg_toplevel*, int32_t AWidth, int32_t AHeight,
                                         wl_array* AStates) {
    auto* Self = static_cast<TWaylandWindow*>(AData);
    Self->FNextWidth = AWidth;
    Self->FNextHeight = AHeight;
    Self->FNextMaximized = false;
    const auto* States = static_cast<const uint32_t*>(AStates->data);
    for (size_t I = 0; I < AStates->size / sizeof(uint32_t); ++I)
        if (States[I] == XDG_TOPLEVEL_STATE_MAXIMIZED) Self->FNextMaximized = true;
}

void TWaylandWindow::OnToplevelClose(void* AData, xdg_toplevel*) {
    auto* Self = static_cast<TWaylandWindow*>(AData);
    TEvent Event;
    Event.Kind = TEventKind::CloseRequest;
    Event.Window = Self->FHandle;
    Event.TimeMs = NowMs();
    Self->FOwner->Push(Event);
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
    if (FNextMaximized) {
        const int Width = FNextWidth > 0 ? FNextWidth : FWidth, Height = FNextHeight > 0 ? FNextHeight : FHeight;
        if (FState != TShowState::Maximized) ReportState(TShowState::Maximized);
        // A maximized window fills the output, whose corner is the origin.
        ReportBounds(0, 0, Width, Height);
        FAckWidth = Width;
        FAckHeight = Height;
    } else if (FState == TShowState::Maximized) {
        ReportState(TShowState::Normal);
        ReportBounds(FNormal.left, FNormal.top, FNormal.right, FNormal.bottom);
    }
    // A maximized window that already shows a buffer of its size (the
    // compositor only changed its activation, say) needs no new frame.
    if (FAckWidth == 0 || FPresenter.Shows(FAckWidth, FAckHeight)) {
        xdg_surface_ack_configure(FXdgSurface, ASerial);
        FAckPending = false;
    }
    if (First) {
        TEvent Event;
        Event.Kind = TEventKind::Expose;
        Event.Window = FHandle;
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
    TEvent Event;
    Event.Kind = TEventKind::ShowState;
    Event.Window = FHandle;
    Event.State = AState;
    Event.TimeMs = NowMs();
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
