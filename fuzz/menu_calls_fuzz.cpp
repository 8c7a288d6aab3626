// Fuzzes menus as programs use them, the input decoded as a sequence of calls
// (one opcode byte, then its arguments), on the headless display:
//   - native menus: CreatePopupMenu, AppendMenuA with any flags, identifiers,
//     texts and submenus (including menus already elsewhere, themselves and
//     destroyed ones), DestroyMenu, and every reader and state writer, on live,
//     destroyed and made-up handles;
//   - the class library's TPopupMenu and TMenuItem: Add, Insert, Delete,
//     Clear, captions with '&', tabs and "-", shortcuts, state, the native menu
//     they build;
//   - a TControlMenu's output menu built from a fuzzed input menu;
//   - TrackPopupMenu and TPopupMenu::Popup, drawn by the menu renderer on the
//     headless display, with a chooser that picks from what is shown, and click
//     handlers that change or free the menus while their command is dispatched;
//   - the menu renderer's Layout, Draw and HitTest on fuzzed entries.
// Checked: a call on a bad handle fails with ERROR_INVALID_HANDLE; a live menu's
// item count follows the appends that succeeded; a TMenuItem tree's native menu
// holds its visible items with their captions and shortcuts; the renderer's
// rectangles lie inside the menu and hit-test back to their entries.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "controlmenu/ControlMenu.h"
#include "fuzz_headless.h"
#include "fuzz_input.h"
#include "platform/backends/headless/headless.h"
#include "platform/menu/menu_render.h"
#include "platform/text/text_engine.h"
#include "platform/windows.h"

namespace {

using FuzzInput::TInput;
using namespace Windows;

void Check(bool ACondition, const char* AWhat) {
    if (ACondition) return;
    std::fprintf(stderr, "menu_calls_fuzz: %s\n", AWhat);
    std::abort();
}

// Texts that reach the renderer's corners: mnemonics, tabs, "-", non-ASCII.
std::string Text(TInput& AIn) {
    static const char* const Words[] = {"&Open",
                                        "Save &As...\tCtrl+S",
                                        "-",
                                        "",
                                        "&&Literal",
                                        "Tab\tin\tthree",
                                        "Trailing&",
                                        "\xC3\xA9&t\xC3\xA9",
                                        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                                        "\xFF\xFE broken",
                                        "Very long caption that goes on and on and on"};
    const uint8_t Choice = AIn.Byte();
    if (Choice < 0xC0) return Words[Choice % (sizeof(Words) / sizeof(Words[0]))];
    return AIn.String(24);
}

constexpr UINT FlagBits[] = {MF_GRAYED,    MF_DISABLED,   MF_CHECKED,   MF_POPUP,   MF_MENUBARBREAK,
                             MF_MENUBREAK, MF_BYPOSITION, MF_SEPARATOR, MF_DEFAULT, 0x80000000u};
UINT Flags(TInput& AIn) {
    const uint16_t Bits = AIn.U16();
    UINT Result = 0;
    for (size_t I = 0; I < sizeof(FlagBits) / sizeof(FlagBits[0]); ++I)
        if (Bits & (1u << I)) Result |= FlagBits[I];
    return Result;
}

// A native menu the calls know of: live, destroyed by a call, or taken into another menu.
struct TNative {
    HMENU Handle = 0;
    bool Live = false;
    bool Owned = false;  // a submenu of another: DestroyMenu of the parent takes it
    int Count = 0;       // items appended, while it is live and no submenu destroyed left a stale item
};

class TSession {
public:
    explicit TSession(TInput& AIn) : FIn(AIn) {}
    ~TSession() {
        delete FControl;  // before the input menu it refers to and the form
        delete FPopup;
        delete FForm;
        for (const TNative& N : FNatives)
            if (N.Live && !N.Owned) DestroyMenu(N.Handle);
    }

    void Run() {
        FForm = new Forms::TForm(nullptr);
        FForm->SetBounds(40, 40, 300, 200);
        FForm->Show();
        FPopup = new Menus::TPopupMenu(FForm);
        FItems.push_back(FPopup->Items());
        Windows::Headless::SetMenuChooser(
            [this](const Windows::Headless::TMenuRequest& ARequest) { return Choose(ARequest); });
        for (int Step = 0; Step < 48 && !FIn.Empty(); ++Step) Call(FIn.Byte());
    }

private:
    TNative* PickNative() {
        if (FNatives.empty()) return nullptr;
        return &FNatives[FIn.Pick(unsigned(FNatives.size()))];
    }
    // A handle to call with: any known one, 0, or a made-up value.
    HMENU AnyHandle() {
        const uint8_t Kind = FIn.Byte();
        if (Kind < 200 && !FNatives.empty()) return FNatives[Kind % FNatives.size()].Handle;
        if (Kind < 230) return 0;
        return HMENU(uintptr_t(FIn.U32()));
    }
    bool Known(HMENU AMenu) const {
        for (const TNative& N : FNatives)
            if (N.Handle == AMenu && N.Live) return true;
        return false;
    }
    // The live one when a handle's value came back for a new menu.
    TNative* Find(HMENU AMenu) {
        TNative* Found = nullptr;
        for (TNative& N : FNatives)
            if (N.Handle == AMenu && (!Found || N.Live)) Found = &N;
        return Found;
    }

    // A menu that is no live menu must fail every call with ERROR_INVALID_HANDLE.
    void CheckStale(HMENU AMenu) {
        if (AMenu == 0 || IsMenu(AMenu)) return;
        SetLastError(0);
        Check(GetMenuItemCount(AMenu) == -1 && GetLastError() == ERROR_INVALID_HANDLE, "a stale menu has items");
        SetLastError(0);
        Check(!AppendMenuA(AMenu, MF_STRING, 1, "x") && GetLastError() == ERROR_INVALID_HANDLE,
              "a stale menu took an item");
        SetLastError(0);
        Check(!DestroyMenu(AMenu) && GetLastError() == ERROR_INVALID_HANDLE, "a stale menu was destroyed again");
    }

    void CheckCount(TNative& AN) {
        if (!AN.Live) return;
        Check(IsMenu(AN.Handle), "a live menu is no menu");
        if (AN.Count >= 0) Check(GetMenuItemCount(AN.Handle) == AN.Count, "a menu's item count is not its appends");
    }

    void Call(uint8_t AOp) {
        switch (AOp % 20) {
            case 0: {  // a new native menu
                if (FNatives.size() >= 12) break;
                const HMENU M = CreatePopupMenu();
                Check(M != 0 && IsMenu(M) && GetMenuItemCount(M) == 0, "a new menu is not an empty menu");
                FNatives.push_back({M, true, false, 0});
                break;
            }
            case 1:
            case 2: {  // an append, any flags
                const HMENU M = AnyHandle();
                const UINT F = Flags(FIn);
                UINT_PTR Id = FIn.U16();
                HMENU Sub = 0;
                if (F & MF_POPUP) {
                    Sub = AnyHandle();
                    Id = UINT_PTR(Sub);
                }
                const std::string T = Text(FIn);
                const bool NullText = FIn.Byte() < 40;
                const int Before = Known(M) ? GetMenuItemCount(M) : -1;
                SetLastError(0);
                const BOOL Ok = AppendMenuA(M, F, Id, NullText ? nullptr : T.c_str());
                if (!Known(M) && !IsMenu(M)) {
                    Check(!Ok && GetLastError() == ERROR_INVALID_HANDLE, "an append to no menu did not fail cleanly");
                    break;
                }
                if (TNative* N = Find(M)) {
                    if (Ok && N->Count >= 0) ++N->Count;
                    if (!Ok && Before >= 0) Check(GetMenuItemCount(M) == Before, "a failed append changed the menu");
                    CheckCount(*N);
                }
                if (Ok && (F & MF_POPUP) && !(F & MF_SEPARATOR) && IsMenu(Sub))
                    if (TNative* S = Find(Sub)) S->Owned = true;
                break;
            }
            case 3: {  // DestroyMenu, then every call on what it left
                TNative* N = PickNative();
                if (!N) break;
                const HMENU M = N->Handle;
                const bool WasLive = IsMenu(M);
                SetLastError(0);
                const BOOL Ok = DestroyMenu(M);
                Check(Ok == WasLive, "DestroyMenu does not agree with IsMenu");
                if (!Ok)
                    Check(GetLastError() == ERROR_INVALID_HANDLE,
                          "DestroyMenu of no menu without ERROR_INVALID_HANDLE");
                // Whatever went with it (its submenus) is stale now; a parent
                // keeps the item of a submenu destroyed on its own.
                for (TNative& Other : FNatives) {
                    if (Other.Live && !IsMenu(Other.Handle)) Other.Live = false;
                    if (Other.Live && Other.Count >= 0 && GetMenuItemCount(Other.Handle) != Other.Count)
                        Other.Count = -1;
                }
                CheckStale(M);
                break;
            }
            case 4: {  // the readers, on anything
                const HMENU M = AnyHandle();
                const int Pos = int(FIn.Integer() % 64);
                const UINT Item = FIn.Byte() < 128 ? UINT(Pos) : FIn.U16();
                const UINT By = FIn.Bit() ? MF_BYPOSITION : MF_BYCOMMAND;
                const bool Live = IsMenu(M);
                SetLastError(0);
                const int Count = GetMenuItemCount(M);
                Check(Live ? Count >= 0 : Count == -1 && GetLastError() == ERROR_INVALID_HANDLE,
                      "GetMenuItemCount on a bad menu");
                GetMenuItemID(M, Pos);
                const HMENU Sub = GetSubMenu(M, Pos);
                if (Sub != 0) CheckStale(Sub);
                GetMenuState(M, Item, By);
                char Buffer[16] = {};
                const int Max = int(FIn.Pick(17));
                const bool WithBuffer = FIn.Bit();
                const int Length = GetMenuStringA(M, Item, WithBuffer ? Buffer : nullptr, Max, By);
                const std::string Whole = GetMenuText(M, Item, By);
                // With a buffer, what was copied (as the system counts); without, the whole length.
                const bool Copied = WithBuffer && Max > 0;
                Check(Length == int(Copied ? std::min(Whole.size(), size_t(Max - 1)) : Whole.size()),
                      "GetMenuStringA and GetMenuText disagree on the length");
                if (Copied)
                    Check(std::string(Buffer, size_t(Length)) == Whole.substr(0, size_t(Length)) && Buffer[Length] == 0,
                          "GetMenuStringA copied other text");
                if (!Live) CheckStale(M);
                break;
            }
            case 5: {  // state writers
                const HMENU M = AnyHandle();
                const UINT Item = FIn.Byte() < 200 ? FIn.Pick(8) : FIn.U32();
                const UINT F = Flags(FIn);
                SetLastError(0);
                switch (FIn.Pick(3)) {
                    case 0: EnableMenuItem(M, Item, F); break;
                    case 1: CheckMenuItem(M, Item, F); break;
                    default: SetMenuDefaultItem(M, FIn.Bit() ? 0xFFFFFFFFu : Item, FIn.Bit()); break;
                }
                if (!IsMenu(M))
                    Check(GetLastError() == ERROR_INVALID_HANDLE,
                          "a state change on no menu without ERROR_INVALID_HANDLE");
                if (TNative* N = Find(M)) CheckCount(*N);
                break;
            }
            case 6: {  // a native menu shown and chosen from
                const HMENU M = AnyHandle();
                UINT F = TPM_RETURNCMD;
                const uint8_t Align = FIn.Byte();
                if (Align & 1) F |= TPM_RIGHTALIGN;
                if (Align & 2) F |= TPM_CENTERALIGN;
                if (Align & 4) F |= TPM_BOTTOMALIGN;
                if (Align & 8) F |= TPM_VCENTERALIGN;
                const int X = FIn.Integer() % 4000, Y = FIn.Integer() % 4000;
                const bool Live = IsMenu(M);
                SetLastError(0);
                const BOOL Result = TrackPopupMenu(M, F, X, Y, 0, FForm->Handle(), nullptr);
                if (!Live) Check(Result == 0 && GetLastError() == ERROR_INVALID_HANDLE, "a bad menu was shown");
                break;
            }
            case 7:
            case 8: {  // a new class-library item, in some item's list
                if (FItems.size() >= 40) break;
                auto* Item = new Menus::TMenuItem(FForm);
                Item->SetCaption(Text(FIn));
                Item->SetShortCut(FIn.Byte() < 128 ? Menus::ShortCut(FIn.Byte(), Shift()) : FIn.U16());
                Menus::TMenuItem* Parent = PickItem();
                const int At = FIn.Byte() < 128 ? Parent->Count() : int(FIn.Integer());
                Parent->Insert(At, Item);
                FItems.push_back(Item);
                Item->SetOnClick(System::TNotifyEvent(this, &TSession::Clicked));
                break;
            }
            case 9: {  // an item's state
                Menus::TMenuItem* Item = PickItem();
                switch (FIn.Pick(8)) {
                    case 0: Item->SetChecked(FIn.Bit()); break;
                    case 1: Item->SetEnabled(FIn.Bit()); break;
                    case 2: Item->SetVisible(FIn.Bit()); break;
                    case 3: Item->SetBreak(Menus::TMenuBreak(FIn.Pick(3))); break;
                    case 4: Item->SetDefault(FIn.Bit()); break;
                    case 5: Item->SetRadioItem(FIn.Bit()); break;
                    case 6: Item->SetCaption(Text(FIn)); break;
                    default: Item->SetShortCut(FIn.U16()); break;
                }
                break;
            }
            case 10: {  // an item deleted, by index (out of range raises) or by pointer
                Menus::TMenuItem* Parent = PickItem();
                const int At = FIn.Byte() < 200 ? int(FIn.Pick(unsigned(Parent->Count()) + 1)) : int(FIn.Integer());
                try {
                    Forget(Parent->Items(At));
                    Parent->Delete(At);
                } catch (const Menus::EMenuError&) {
                    Check(At < 0 || At >= Parent->Count(), "Delete raised for an item that is there");
                }
                break;
            }
            case 11: {  // an item's items cleared
                Menus::TMenuItem* Parent = PickItem();
                for (int I = 0; I < Parent->Count(); ++I) Forget(Parent->Items(I));
                Parent->Clear();
                Check(Parent->Count() == 0, "Clear left items");
                break;
            }
            case 12: {  // an item moved under another (into itself and already-placed raise)
                // Never a menu's root item: the menu would go with the item it was put in.
                if (FItems.size() < 2) break;
                Menus::TMenuItem* Item = FItems[1 + FIn.Pick(unsigned(FItems.size() - 1))];
                Menus::TMenuItem* Parent = PickItem();
                try {
                    if (FIn.Bit() && Item->Parent()) Item->Parent()->Remove(Item);
                    Parent->Insert(int(FIn.Pick(8)), Item);
                } catch (const Menus::EMenuError&) {
                }
                break;
            }
            case 13:  // the popup's native menu against its items
                CheckNativeOf(FPopup->Items(), FPopup->Handle());
                break;
            case 14: {  // the popup shown; the chooser picks
                FPopup->SetAlignment(Menus::TPopupAlignment(FIn.Pick(3)));
                FPopup->Popup(FIn.Integer() % 3000, FIn.Integer() % 3000);
                break;
            }
            case 15: {  // a control menu over the popup, its output menu built and shown
                if (!FControl) FControl = new ControlMenu::TControlMenu(FForm);
                FControl->SetInputMenu(FIn.Bit() && FPopup ? FPopup : nullptr);
                Menus::TPopupMenu* Output = FControl->GetOutputMenu();
                const int Own = 7;  // the control menu's own items come first
                Check(Output->Items()->Count() == Own, "the output menu lost its own items");
                FMove = Output->Items()->Items(1)->Command();
                FSize = Output->Items()->Items(2)->Command();
                if (FControl->InputMenu())
                    Check(GetMenuItemCount(Output->Handle()) >= Own, "the output menu lost its native items");
                if (FIn.Bit()) Output->Popup(FIn.Integer() % 2000, FIn.Integer() % 2000);
                break;
            }
            case 16: {  // the form's state, which the output menu follows
                static const Forms::TWindowState States[] = {Forms::wsNormal, Forms::wsMaximized, Forms::wsMinimized};
                FForm->SetWindowState(States[FIn.Pick(3)]);
                ProcessMessages();
                break;
            }
            case 17: RenderEntries(); break;
            case 18: {  // shortcuts
                const uint16_t Key = FIn.U16();
                const Menus::TShortCut S = Menus::ShortCut(Key, Shift());
                if (Key & 0xFF00) Check(S == 0, "a key beyond a byte made a shortcut");
                const std::string T = Menus::ShortCutToText(FIn.Bit() ? S : FIn.U16());
                Check(T.size() < 32, "a shortcut's text is too long");
                break;
            }
            default:  // the message loop
                ProcessMessages();
                break;
        }
    }

    Menus::TShiftState Shift() {
        const uint8_t B = FIn.Byte();
        Menus::TShiftState S;
        if (B & 1) S.Include(Menus::ssShift);
        if (B & 2) S.Include(Menus::ssAlt);
        if (B & 4) S.Include(Menus::ssCtrl);
        return S;
    }

    Menus::TMenuItem* PickItem() { return FItems[FIn.Pick(unsigned(FItems.size()))]; }
    // An item and those below it are gone.
    void Forget(Menus::TMenuItem* AItem) {
        for (int I = 0; I < AItem->Count(); ++I) Forget(AItem->Items(I));
        for (size_t I = 1; I < FItems.size(); ++I)
            if (FItems[I] == AItem) FItems.erase(FItems.begin() + long(I--));
    }

    // The native menu of an item tree: its visible items, in order, with caption
    // and shortcut; a submenu for each that has items.
    void CheckNativeOf(Menus::TMenuItem* AParent, HMENU AMenu) {
        Check(IsMenu(AMenu), "an item's native menu is no menu");
        int Position = 0;
        for (int I = 0; I < AParent->Count(); ++I) {
            Menus::TMenuItem* Item = AParent->Items(I);
            if (!Item->Visible()) continue;
            const UINT State = GetMenuState(AMenu, UINT(Position), MF_BYPOSITION);
            Check(State != 0xFFFFFFFFu, "a visible item is missing from the native menu");
            if (Item->Caption() == "-") {
                Check(State & MF_SEPARATOR, "a \"-\" item is not a separator");
            } else {
                std::string Expected = Item->Caption();
                const std::string Keys = Menus::ShortCutToText(Item->ShortCut());
                if (!Keys.empty()) Expected += "\t" + Keys;
                Expected.resize(std::min(Expected.size(), Expected.find('\0')));  // the native text is a C string
                const std::string Native = GetMenuText(AMenu, UINT(Position), MF_BYPOSITION);
                if (Native != Expected)
                    std::fprintf(stderr, "native \"%s\", items \"%s\"\n", Native.c_str(), Expected.c_str());
                Check(Native == Expected, "a native item has other text");
                if (Item->Count() > 0) {
                    const HMENU Sub = GetSubMenu(AMenu, Position);
                    Check(Sub != 0, "an item with items has no submenu");
                    CheckNativeOf(Item, Sub);
                }
            }
            ++Position;
        }
        Check(GetMenuItemCount(AMenu) == Position, "the native menu has items the tree has not");
    }

    // What the chooser does with a menu on the display: an item of it (a
    // submenu's item, or a made-up command), or nothing. The control menu's
    // Move and Size would start a move loop that waits for the pointer: never.
    UINT Choose(const Windows::Headless::TMenuRequest& ARequest) {
        Check(IsMenu(ARequest.Menu), "a menu on the display is no menu");
        const Windows::Headless::TWindowInfo Info = Windows::Headless::WindowInfo(ARequest.Popup);
        Check(Info.Exists && Info.Width > 0 && Info.Height > 0, "a menu on the display has no window");
        const uint8_t How = FIn.Byte();
        UINT Command = 0;
        if (How < 160) {
            HMENU M = ARequest.Menu;
            for (int Depth = 0; Depth < 4; ++Depth) {
                const int Count = GetMenuItemCount(M);
                if (Count <= 0) break;
                const int Pos = int(FIn.Pick(unsigned(Count)));
                const HMENU Sub = GetSubMenu(M, Pos);
                if (Sub == 0 || !IsMenu(Sub)) {
                    Command = GetMenuItemID(M, Pos);
                    break;
                }
                M = Sub;
            }
        } else if (How < 200) {
            Command = FIn.U16();
        }
        if (Command == FMove || Command == FSize) return 0;
        return Command == 0xFFFFFFFFu ? 0 : Command;
    }

    // A click handler that changes, or frees, what is being dispatched.
    void Clicked(System::TObject* ASender) {
        ++FClicks;
        switch (FIn.Pick(6)) {
            case 0:  // the popup's items cleared
                for (int I = FPopup->Items()->Count() - 1; I >= 0; --I) Forget(FPopup->Items()->Items(I));
                FPopup->Items()->Clear();
                break;
            case 1:  // the clicked item itself deleted
                if (ASender != FPopup->Items()) {
                    auto* Item = static_cast<Menus::TMenuItem*>(ASender);
                    Forget(Item);
                    delete Item;
                }
                break;
            case 2:  // the control menu freed while its output menu's command is dispatched
                delete FControl;
                FControl = nullptr;
                break;
            case 3:  // a menu popped up from inside a click
                if (FClicks < 4) FPopup->Popup(10, 10);
                break;
            default: break;
        }
    }

    // The renderer on its own: fuzzed entries laid out, drawn and hit-tested.
    void RenderEntries() {
        std::vector<MenuRender::TMenuEntry> Entries(FIn.Pick(12));
        for (MenuRender::TMenuEntry& E : Entries) {
            E.Text = Text(FIn);
            const uint8_t B = FIn.Byte();
            E.Separator = B & 1;
            E.Popup = B & 2;
            E.Checked = B & 4;
            E.Grayed = B & 8;
            E.Default = B & 16;
            E.MenuBreak = (B & 0x60) == 0x20;
            E.MenuBarBreak = (B & 0x60) == 0x40;
        }
        const MenuRender::TMenuLayout L = MenuRender::Layout(Entries);
        Check(L.Items.size() == Entries.size() && L.Width > 0 && L.Height > 0 && L.Width < 20000 && L.Height < 20000,
              "a layout does not fit its entries");
        for (size_t I = 0; I < Entries.size(); ++I) {
            const RECT& R = L.Items[I];
            Check(R.left >= 0 && R.top >= 0 && R.right <= L.Width && R.bottom <= L.Height && R.left <= R.right &&
                      R.top <= R.bottom,
                  "an entry lies outside its menu");
            if (R.left < R.right && R.top < R.bottom) {
                const int Hit = MenuRender::HitTest(L, Entries, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
                Check(Hit == (Entries[I].Separator ? -1 : int(I)), "an entry does not hit-test to itself");
            }
            MenuRender::Mnemonic(Entries[I].Text);
        }
        MenuRender::HitTest(L, Entries, FIn.Integer(), FIn.Integer());
        MenuRender::MnemonicOfKey(FIn.U32());
        Graphics::TBitmap Bitmap;
        Bitmap.SetPixelFormat(Graphics::pf32bit);
        Bitmap.SetSize(std::min(L.Width, 2000), std::min(L.Height, 2000));
        const int Highlighted = int(FIn.Pick(unsigned(Entries.size()) + 2)) - 1;
        MenuRender::Draw(Bitmap.Canvas()->Handle(), Entries, L, Highlighted);
    }

    TInput& FIn;
    Forms::TForm* FForm = nullptr;
    Menus::TPopupMenu* FPopup = nullptr;
    ControlMenu::TControlMenu* FControl = nullptr;
    std::vector<Menus::TMenuItem*> FItems;  // [0] is the popup's root item
    std::vector<TNative> FNatives;
    UINT FMove = 0xFFFFFFFFu, FSize = 0xFFFFFFFFu;
    int FClicks = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    return FuzzInput::RunOnHeadless<TSession>(AData, ASize);
}
