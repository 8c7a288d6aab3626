// What windows do by default: the default window procedure (system commands
// carried out on the real window) and the window-manager events the display
// reports about top-level windows.
#include <algorithm>
#include <cstring>

#include "platform/user_internal.h"
#include "platform/user_movesize.h"

namespace Windows::User {
namespace {

// The display's size for the window, kept within the window's limits (a
// window manager or compositor may not know them, or not keep to them), in the
// normal state: a maximized window's size is the display's (a compositor
// holds a maximized window to the size it gave, on pain of a protocol error),
// and a minimized one's says nothing. A size beyond them is asked back into
// them once; should the display give the same size again, the window stays
// within them without asking again, so that a display that insists and the
// window never ask each other for ever.
void Configured(const PWindow& W, const Backend::TEvent& E) {
    int Width = E.Width, Height = E.Height;
    if (W->ShowState == Backend::TShowState::Normal) {
        const TSizeLimits L = SizeLimits(W->Handle);
        if (!W->Alive) return;
        Width = L.Width(WindowExtent(Width));
        Height = L.Height(WindowExtent(Height));
    }
    const bool Beyond = Width != WindowExtent(E.Width) || Height != WindowExtent(E.Height);
    const bool AskedAlready = Beyond && W->Refused.cx == E.Width && W->Refused.cy == E.Height;
    W->Refused = Beyond ? SIZE{E.Width, E.Height} : SIZE{-1, -1};
    ApplyBounds(W, E.Left, E.Top, Width, Height, false, false);
    if (Beyond && !AskedAlready && W->Alive && W->Native) W->Native->SetBounds(W->X, W->Y, W->Width, W->Height);
}

}  // namespace

void HandleDisplayEvent(const Backend::TEvent& E) {
    using Backend::TEventKind;
    PWindow W = State().Windows.Find(E.Window);
    if (!W || !W->Alive || !IsTopLevel(W.get())) return;
    switch (E.Kind) {
        case TEventKind::Configure: Configured(W, E); break;
        case TEventKind::ShowState: ApplyShowState(W, E.State, true); break;
        case TEventKind::CloseRequest: Deliver(E.Window, WM_CLOSE, 0, 0); break;
        case TEventKind::Destroyed:
            // The window's owner hears first; then the window goes as
            // DestroyWindow takes it, unless the owner has destroyed it already.
            Deliver(E.Window, WM_DISPLAYDESTROYED, 0, 0);
            if (IsWindow(E.Window)) DestroyWindow(E.Window);
            break;
        case TEventKind::Expose: {
            TTreeLock Lock = LockTree();
            if (!W->Buffer) break;
            RECT R = Gdi::Intersect(RECT{E.Left, E.Top, E.Left + E.Width, E.Top + E.Height}, W->Buffer->Target.Bounds());
            if (!Gdi::IsEmpty(R)) {
                W->Buffer->AddDirty(R);
                State().FlushPending = true;
            }
            break;
        }
        default: break;
    }
}

}  // namespace Windows::User

namespace Windows {

using namespace User;

namespace {

// SC_SIZE's low four bits: the edge or corner a pointer sizes from (WMSZ_...).
bool SizeHandle(WPARAM AEdge, Backend::TMoveSizeHandle& AHandle) {
    using H = Backend::TMoveSizeHandle;
    static constexpr H Handles[] = {H::Left, H::Right, H::Top, H::TopLeft, H::TopRight, H::Bottom, H::BottomLeft,
                                    H::BottomRight};
    if (AEdge < WMSZ_LEFT || AEdge > WMSZ_BOTTOMRIGHT) return false;
    AHandle = Handles[AEdge - WMSZ_LEFT];
    return true;
}

void SystemCommand(HWND AWindow, WPARAM ACommand) {
    HWND Top = GetAncestor(AWindow, GA_ROOT);
    if (!Top) return;
    Backend::TMoveSizeHandle Handle;
    // SC_MOVE | HTCAPTION and SC_SIZE | WMSZ_... come from a press on the
    // caption or a border: the pointer moves or sizes the window while the
    // left button is down; without it, the keys do (below).
    if ((ACommand & 0xFFF0) == SC_MOVE && (ACommand & 0xF) == WPARAM(HTCAPTION) &&
        PointerMoveSize(Top, Backend::TMoveSizeHandle::Move))
        return;
    if ((ACommand & 0xFFF0) == SC_SIZE && SizeHandle(ACommand & 0xF, Handle) && PointerMoveSize(Top, Handle)) return;
    switch (ACommand & 0xFFF0) {
        case SC_CLOSE: SendMessageA(Top, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(Top, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(Top, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(Top, SW_RESTORE); break;
        case SC_MOVE: KeyboardMoveSize(Top, true); break;
        case SC_SIZE: KeyboardMoveSize(Top, false); break;
        // The rest (task list, screen saver, menus, ...) have nothing to do here.
        default: break;
    }
}

}  // namespace

// The shape of the edge or corner under the pointer, the arrow elsewhere.
void ShowCursorFor(LRESULT AHit) {
    using S = Backend::TCursorShape;
    S Shape = S::Arrow;
    switch (AHit) {
        case HTLEFT: Shape = S::Left; break;
        case HTRIGHT: Shape = S::Right; break;
        case HTTOP: Shape = S::Top; break;
        case HTBOTTOM: Shape = S::Bottom; break;
        case HTTOPLEFT: Shape = S::TopLeft; break;
        case HTTOPRIGHT: Shape = S::TopRight; break;
        case HTBOTTOMLEFT: Shape = S::BottomLeft; break;
        case HTBOTTOMRIGHT: Shape = S::BottomRight; break;
        default: break;
    }
    SetCursorShape(Shape);
}

// A press on a part that is not the client area, and Alt with F4 or Space:
// the system commands they stand for, sent to the top-level window.
LRESULT NonClientOrSystemKey(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    HWND Top = GetAncestor(AWindow, GA_ROOT);
    if (!Top) return 0;
    const LRESULT Hit = LRESULT(AWParam);
    switch (AMsg) {
        case WM_NCLBUTTONDOWN:
            if (Hit == HTCAPTION) SendMessageA(Top, WM_SYSCOMMAND, SC_MOVE | WPARAM(HTCAPTION), ALParam);
            if (Hit >= HTLEFT && Hit <= HTBOTTOMRIGHT)
                SendMessageA(Top, WM_SYSCOMMAND, SC_SIZE | WPARAM(Hit - HTLEFT + WMSZ_LEFT), ALParam);
            break;
        case WM_NCLBUTTONDBLCLK:
            if (Hit == HTCAPTION) SendMessageA(Top, WM_SYSCOMMAND, IsZoomed(Top) ? SC_RESTORE : SC_MAXIMIZE, ALParam);
            break;
        case WM_SYSKEYDOWN:
            // Bit 29: Alt is down.
            if (!(ALParam & (LPARAM(1) << 29))) break;
            if (AWParam == VK_F4) SendMessageA(Top, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (AWParam == VK_SPACE) SendMessageA(Top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            break;
        default: break;
    }
    return 0;
}

LRESULT DefWindowProcA(HWND AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    if (!OnMainThread()) return Marshal([&] { return DefWindowProcA(AWindow, AMsg, AWParam, ALParam); });
    PWindow W = Find(AWindow);
    if (!W) return 0;
    switch (AMsg) {
        case WM_CLOSE: DestroyWindow(AWindow); return 0;
        case WM_SYSCOMMAND: SystemCommand(AWindow, AWParam); return 0;
        case WM_NCHITTEST: return HTCLIENT;
        case WM_SETCURSOR: ShowCursorFor(LRESULT(SHORT(LOWORD(ALParam)))); return TRUE;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_SYSKEYDOWN: return NonClientOrSystemKey(AWindow, AMsg, AWParam, ALParam);
        case WM_PAINT: ValidateRect(AWindow, nullptr); return 0;
        case WM_NCCREATE: return TRUE;
        case WM_SETTEXT: {
            std::string Text = ALParam ? reinterpret_cast<const char*>(ALParam) : "";
            {
                TTreeLock Lock = LockTree();
                W->Text = Text;
            }
            if (W->Native) W->Native->SetTitle(Text);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* Buffer = reinterpret_cast<char*>(ALParam);
            if (!Buffer || AWParam == 0) return 0;
            TTreeLock Lock = LockTree();
            size_t N = std::min(W->Text.size(), size_t(AWParam - 1));
            std::memcpy(Buffer, W->Text.data(), N);
            Buffer[N] = 0;
            return LRESULT(N);
        }
        case WM_SETICON:
        case WM_GETICON: return IconMessage(W, AMsg, AWParam, ALParam);
        case WM_GETTEXTLENGTH: {
            TTreeLock Lock = LockTree();
            return LRESULT(W->Text.size());
        }
        default: return 0;
    }
}

}  // namespace Windows
