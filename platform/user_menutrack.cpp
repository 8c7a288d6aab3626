// TrackPopupMenu: a popup menu and its open submenus as a stack of levels,
// each a popup window the menu renderer draws on, driven by a modal loop that
// takes the pointer and keys for itself and dispatches everything else.
//
//   Input                      Effect
//   pointer over an item       highlight it; close deeper levels that are not its
//                              submenu; open its submenu (a popup item not grayed)
//   press outside every level  dismiss (nothing chosen); the press then goes to
//                              the window under the pointer
//   release over an item       choose it (enabled, not a submenu or separator)
//   Up / Down                  previous / next item of the deepest level (wraps,
//                              skips separators)
//   Right / Enter on a popup   open its submenu, first item highlighted
//   Enter on another item      choose it unless grayed
//   Left / Escape              close the deepest level; Escape on the first dismisses
//   Alt                        dismiss
//   a character                the item of the deepest level with that mnemonic:
//                              one match acts as Enter, several cycle the highlight
//   the program deactivated    dismiss (another program or the desktop has the
//   (WM_ACTIVATEAPP FALSE)     focus; the focus moving between our own windows,
//                              the menu's included, is not that)
#include <algorithm>
#include <memory>

#include "platform/menu/menu_render.h"
#include "platform/user_internal.h"

namespace Windows {

namespace {

using User::TMenuItemInfo;

struct TLevel {
    HMENU Menu = 0;
    std::vector<TMenuItemInfo> Items;
    std::vector<MenuRender::TMenuEntry> Entries;
    MenuRender::TMenuLayout Layout;
    HWND Window = 0;
    int X = 0, Y = 0;  // screen position of the top-left corner
    int Highlight = -1;
    int OpenedFrom = -1;  // the item of the level above whose submenu this is

    bool Contains(POINT P) const { return P.x >= X && P.y >= Y && P.x < X + Layout.Width && P.y < Y + Layout.Height; }
    bool Selectable(int I) const { return I >= 0 && size_t(I) < Items.size() && !(Items[size_t(I)].Flags & MF_SEPARATOR); }
    bool Grayed(int I) const { return (Items[size_t(I)].Flags & (MF_GRAYED | MF_DISABLED)) != 0; }
    // A popup item whose submenu was destroyed stays in place but opens nothing.
    bool OpensSubmenu(int I) const { return (Items[size_t(I)].Flags & MF_POPUP) && Items[size_t(I)].Sub && !Grayed(I); }
};

class TMenuTracker {
public:
    TMenuTracker(HMENU AMenu, HWND AOwner) : FMenu(AMenu), FOwner(AOwner) {}
    ~TMenuTracker() {
        if (FCaptured && GetCapture() == FCaptured) ReleaseCapture();
        if (FGrabbed) User::EnsureBackend().Screen().UngrabInput();
        while (!FLevels.empty()) CloseDeepest();
        if (FReplay.Kind == Backend::TEventKind::ButtonPress) User::ReplayPress(FReplay);
    }

    // The command chosen, 0 when the menu was dismissed.
    UINT Run(UINT AFlags, int X, int Y) {
        if (!Open(FMenu, X, Y, AFlags, -1)) return 0;
        FGrabbed = User::EnsureBackend().Screen().GrabInput(FLevels[0]->Window);
        // The pointer's messages come to the menu wherever it is, also over
        // no window of ours (a click there dismisses the menu).
        FCaptured = FLevels[0]->Window;
        SetCapture(FCaptured);
        User::FlushBuffers();
        // A copy: the observer may install another one.
        if (const User::TPopupMenuObserver Observer = User::State().PopupMenuObserver) {
            const TLevel& First = *FLevels[0];
            if (const std::optional<UINT> Chosen = Observer(FMenu, First.Window, POINT{First.X, First.Y}))
                return Choosable(FMenu, *Chosen) ? *Chosen : 0;
        }
        return Loop();
    }

private:
    // Whether a command names an enabled plain item somewhere in the menu.
    static bool Choosable(HMENU AMenu, UINT ACommand) {
        if (ACommand == 0) return false;
        std::vector<TMenuItemInfo> Items;
        if (!User::MenuItems(AMenu, Items)) return false;
        for (const TMenuItemInfo& I : Items) {
            if (I.Flags & MF_SEPARATOR) continue;
            if (I.Flags & MF_POPUP) {
                if (I.Sub && !(I.Flags & (MF_GRAYED | MF_DISABLED)) && Choosable(I.Sub, ACommand)) return true;
            } else if (I.Id == (ACommand & 0xFFFF)) {
                return !(I.Flags & (MF_GRAYED | MF_DISABLED));
            }
        }
        return false;
    }

    bool Open(HMENU AMenu, int X, int Y, UINT AFlags, int AFrom) {
        auto L = std::make_unique<TLevel>();
        L->Menu = AMenu;
        if (!User::MenuItems(AMenu, L->Items) || L->Items.empty()) return false;
        for (const TMenuItemInfo& I : L->Items) {
            MenuRender::TMenuEntry E;
            E.Text = I.Text;
            E.Separator = (I.Flags & MF_SEPARATOR) != 0;
            E.Popup = (I.Flags & MF_POPUP) != 0;
            E.Checked = (I.Flags & MF_CHECKED) != 0;
            E.Grayed = (I.Flags & (MF_GRAYED | MF_DISABLED)) != 0;
            E.Default = I.Default;
            E.MenuBreak = (I.Flags & MF_MENUBREAK) != 0;
            E.MenuBarBreak = (I.Flags & MF_MENUBARBREAK) != 0;
            L->Entries.push_back(std::move(E));
        }
        L->Layout = MenuRender::Layout(L->Entries);
        const int W = L->Layout.Width, H = L->Layout.Height;
        if (AFlags & TPM_CENTERALIGN) X -= W / 2;
        else if (AFlags & TPM_RIGHTALIGN) X -= W;
        if (AFlags & TPM_VCENTERALIGN) Y -= H / 2;
        else if (AFlags & TPM_BOTTOMALIGN) Y -= H;
        // Back into the work area: a menu that would run off the bottom opens
        // above its point instead, one that would run off the right is pushed left.
        const RECT Work = User::WorkArea();
        if (Y + H > Work.bottom) Y = (Y - H >= Work.top) ? Y - H : std::max(LONG(Work.top), Work.bottom - H);
        if (X + W > Work.right) X = std::max(LONG(Work.left), Work.right - W);
        X = std::max(X, int(Work.left));
        Y = std::max(Y, int(Work.top));
        L->X = X;
        L->Y = Y;
        L->OpenedFrom = AFrom;

        TLevel* Raw = L.get();
        TCreateParams P;
        P.X = X;
        P.Y = Y;
        P.Width = W;
        P.Height = H;
        P.Style = WS_POPUP;
        P.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
        Raw->Window = CreateWindowExA(P, [this, Raw](Messages::TMessage& M) {
            if (M.Msg == WM_ACTIVATEAPP && !M.WParam) {
                // Sent while the loop waits for a message: one posted wakes it.
                if (!FDeactivated) PostMessageA(Raw->Window, WM_NULL, 0, 0);
                FDeactivated = true;
                M.Result = 0;
            } else if (M.Msg == WM_PAINT) {
                PAINTSTRUCT PS;
                HDC DC = BeginPaint(Raw->Window, &PS);
                MenuRender::Draw(DC, Raw->Entries, Raw->Layout, Raw->Highlight);
                EndPaint(Raw->Window, &PS);
                M.Result = 0;
            } else if (M.Msg == WM_ERASEBKGND) {
                M.Result = 1;
            } else {
                M.Result = DefWindowProcA(Raw->Window, M.Msg, M.WParam, M.LParam);
            }
        });
        if (!Raw->Window) return false;
        FLevels.push_back(std::move(L));
        // Drawn once shown: a hidden window's context draws nowhere.
        ShowWindow(Raw->Window, SW_SHOWNA);
        Redraw(*Raw);
        return true;
    }

    // Draw paints every pixel of the menu, background and frame included.
    static void Redraw(TLevel& L) {
        HDC DC = GetDC(L.Window);
        if (!DC) return;
        struct TRelease {
            HWND Window;
            HDC DC;
            ~TRelease() { ReleaseDC(Window, DC); }
        } Release{L.Window, DC};
        MenuRender::Draw(DC, L.Entries, L.Layout, L.Highlight);
    }

    void SetHighlight(TLevel& L, int AItem) {
        if (L.Highlight == AItem) return;
        L.Highlight = AItem;
        Redraw(L);
    }

    void CloseDeepest() {
        std::unique_ptr<TLevel> L = std::move(FLevels.back());
        FLevels.pop_back();
        if (L->Window) DestroyWindow(L->Window);
    }

    // Closes every level below ALevel.
    void CloseBelow(size_t ALevel) {
        while (FLevels.size() > ALevel + 1) CloseDeepest();
    }

    void OpenSubmenu(size_t ALevel, int AItem, bool AHighlightFirst) {
        CloseBelow(ALevel);
        TLevel& L = *FLevels[ALevel];
        const RECT& R = L.Layout.Items[size_t(AItem)];
        const int Right = L.X + R.right - 2, Top = L.Y + R.top - 3;
        if (!Open(L.Items[size_t(AItem)].Sub, Right, Top, 0, AItem)) return;
        TLevel& Sub = *FLevels.back();
        // No room on the right: open on the left of the parent instead.
        if (Sub.X < Right) {
            const int Left = std::max(int(User::WorkArea().left), L.X - Sub.Layout.Width + 2);
            Sub.X = Left;
            SetWindowPos(Sub.Window, HWND_TOP, Sub.X, Sub.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        if (AHighlightFirst) SetHighlight(Sub, Step(Sub, -1, +1));
    }

    // The next selectable item after AFrom in direction ADir, wrapping; -1 when none.
    static int Step(const TLevel& L, int AFrom, int ADir) {
        const int N = int(L.Items.size());
        for (int K = 1; K <= N; ++K) {
            const int I = ((AFrom + ADir * K) % N + N) % N;
            if (L.Selectable(I)) return I;
        }
        return -1;
    }

    // The level and item under a screen point: deepest level first.
    bool HitAt(POINT P, size_t& ALevel, int& AItem) const {
        for (size_t K = FLevels.size(); K-- > 0;) {
            const TLevel& L = *FLevels[K];
            if (!L.Contains(P)) continue;
            ALevel = K;
            AItem = MenuRender::HitTest(L.Layout, L.Entries, P.x - L.X, P.y - L.Y);
            return true;
        }
        return false;
    }

    // Returns true when the loop is over (FChosen set or the menu dismissed).
    bool Mouse(const MSG& M) {
        size_t Level = 0;
        int Item = -1;
        const bool Inside = HitAt(M.pt, Level, Item);
        switch (M.message) {
            case WM_MOUSEMOVE: {
                if (!Inside) return false;
                TLevel& L = *FLevels[Level];
                // Leaving the item whose submenu is open keeps that submenu
                // until another item is reached.
                if (Item < 0) return false;
                if (FLevels.size() > Level + 1 && FLevels[Level + 1]->OpenedFrom != Item) CloseBelow(Level);
                SetHighlight(L, Item);
                if (L.OpensSubmenu(Item) && FLevels.size() == Level + 1) OpenSubmenu(Level, Item, false);
                return false;
            }
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDBLCLK:
                if (Inside) return false;
                FReplay = User::State().LastInput;
                return true;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_MBUTTONUP: {
                if (!Inside || Item < 0) return false;
                TLevel& L = *FLevels[Level];
                if (L.Items[size_t(Item)].Flags & MF_POPUP) return false;
                if (L.Grayed(Item)) return false;
                FChosen = L.Items[size_t(Item)].Id;
                return true;
            }
            default:
                return false;
        }
    }

    bool Activate(size_t ALevel, int AItem) {
        TLevel& L = *FLevels[ALevel];
        SetHighlight(L, AItem);
        if (L.Items[size_t(AItem)].Flags & MF_POPUP) {
            if (L.OpensSubmenu(AItem)) OpenSubmenu(ALevel, AItem, true);
            return false;
        }
        if (L.Grayed(AItem)) return false;
        FChosen = L.Items[size_t(AItem)].Id;
        return true;
    }

    bool Key(const MSG& M) {
        const size_t Deepest = FLevels.size() - 1;
        TLevel& L = *FLevels[Deepest];
        switch (UINT(M.wParam)) {
            case VK_UP: SetHighlight(L, Step(L, L.Highlight < 0 ? 0 : L.Highlight, -1)); return false;
            case VK_DOWN: SetHighlight(L, Step(L, L.Highlight, +1)); return false;
            case VK_RIGHT:
                if (L.Highlight >= 0 && L.OpensSubmenu(L.Highlight)) OpenSubmenu(Deepest, L.Highlight, true);
                return false;
            case VK_LEFT:
                if (Deepest > 0) CloseDeepest();
                return false;
            case VK_ESCAPE:
                if (Deepest == 0) return true;
                CloseDeepest();
                return false;
            case VK_RETURN: return L.Highlight >= 0 && Activate(Deepest, L.Highlight);
            case VK_MENU: return true;
            default: break;
        }
        const uint32_t Char = M.lPrivate;
        if (Char == 0) return false;
        const uint32_t Wanted = MenuRender::MnemonicOfKey(Char);
        std::vector<int> Matches;
        for (int I = 0; I < int(L.Items.size()); ++I)
            if (L.Selectable(I) && MenuRender::Mnemonic(L.Items[size_t(I)].Text) == Wanted) Matches.push_back(I);
        if (Matches.empty()) return false;
        if (Matches.size() == 1) return Activate(Deepest, Matches[0]);
        auto Next = std::upper_bound(Matches.begin(), Matches.end(), L.Highlight);
        SetHighlight(L, Next == Matches.end() ? Matches.front() : *Next);
        return false;
    }

    UINT Loop() {
        MSG M;
        for (;;) {
            const BOOL Got = GetMessageA(&M, 0, 0, 0);
            if (Got == 0) {
                // WM_QUIT ends the menu and is left for the loop outside.
                PostQuitMessage(int(M.wParam));
                return 0;
            }
            if (Got < 0) return 0;
            if (FDeactivated || (FOwner && !IsWindow(FOwner))) return 0;
            if (M.message >= WM_MOUSEFIRST && M.message <= WM_MBUTTONDBLCLK) {
                if (Mouse(M)) return FChosen;
                continue;
            }
            if (M.message == WM_KEYDOWN || M.message == WM_SYSKEYDOWN) {
                if (Key(M)) return FChosen;
                continue;
            }
            if (M.message == WM_KEYUP || M.message == WM_SYSKEYUP || M.message == WM_CHAR || M.message == WM_SYSCHAR)
                continue;
            DispatchMessageA(&M);
            // A level's window destroyed from outside ends the menu.
            for (const auto& L : FLevels)
                if (!IsWindow(L->Window)) return 0;
        }
    }

    HMENU FMenu;
    HWND FOwner;
    std::vector<std::unique_ptr<TLevel>> FLevels;
    bool FGrabbed = false;
    HWND FCaptured = 0;
    UINT FChosen = 0;
    bool FDeactivated = false;  // the program lost the display's focus
    Backend::TEvent FReplay;  // the press that dismissed the menu
};

bool GTracking = false;

}  // namespace

BOOL TrackPopupMenu(HMENU AMenu, UINT AFlags, int X, int Y, int, HWND AOwner, const RECT*) {
    if (!User::OnMainThread()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    if (!IsMenu(AMenu)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (GTracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    GTracking = true;
    struct TReset {
        ~TReset() { GTracking = false; }
    } Reset;
    UINT Chosen = 0;
    {
        TMenuTracker Tracker(AMenu, AOwner);
        Chosen = Tracker.Run(AFlags, X, Y);
    }
    if (AFlags & TPM_RETURNCMD) return BOOL(Chosen);
    if (Chosen == 0) return FALSE;
    if (AOwner) PostMessageA(AOwner, WM_COMMAND, Chosen, 0);
    return TRUE;
}

}  // namespace Windows
