/*
 * Keeps menu items in a tree and turns them into native menus on demand. A change to an item's
 * displayed state drops the native menus cached on it and on its ancestors, and the next call to
 * Handle builds afresh from the current fields. Showing a popup menu yields the chosen identifier,
 * which is sent to one shared window; its handler searches the listed menus and clicks the
 * matching item. A parent item owns its children and frees them, while each item takes its
 * identifier from a locked pool and gives it back when destroyed.
 */
#include "classlib/Menus.h"

#include <algorithm>
#include <bitset>
#include <mutex>

namespace Menus {

const Classes::TEnumInfo MenuBreakInfo{"TMenuBreak", {"mbNone", "mbBreak", "mbBarBreak"}};
const Classes::TEnumInfo PopupAlignmentInfo{"TPopupAlignment", {"paLeft", "paRight", "paCenter"}};

namespace {

// Command identifiers: 16 bits, never 0, each live item its own.
class TCommandPool {
public:
    // The search resumes after the identifier handed out last, so a freed one is not reused until
    // the counter comes round to it. A stale command is thus unlikely to hit a newer item.
    uint16_t Take() {
        std::lock_guard Lock(FMutex);
        // 65535 steps try each identifier from 1 to 65535 once, wherever the counter starts.
        for (uint32_t K = 0; K < 0xFFFF; ++K) {
            // 65535 is followed by 1, skipping 0, which TrackPopupMenu returns when nothing was
            // chosen.
            FNext = FNext >= 0xFFFF ? 1 : FNext + 1;
            if (!FUsed[FNext]) {
                FUsed[FNext] = true;
                return uint16_t(FNext);
            }
        }
        throw EMenuError("Too many menu items: no command identifier is left");
    }
    void Give(uint16_t ACommand) {
        std::lock_guard Lock(FMutex);
        FUsed[ACommand] = false;
    }

private:
    // Guards FUsed and FNext together: finding a free identifier and marking it must be one step,
    // or two threads could take the same one.
    std::mutex FMutex;
    std::bitset<0x10000> FUsed;
    uint32_t FNext = 0;
};

// Never destroyed, as the popup list below: the application's menus go at the
// program's end, after function-local statics made later than
// TApplication::Initialize have gone.
TCommandPool& Commands() {
    static auto* Pool = new TCommandPool;
    return *Pool;
}

std::string KeyName(uint16_t AKey) {
    using namespace Messages;
    // The virtual key codes of digits and capital letters equal their character codes, so the key
    // is its own name.
    if ((AKey >= '0' && AKey <= '9') || (AKey >= 'A' && AKey <= 'Z')) return std::string(1, char(AKey));
    // Covers F1 to F24; VK_F1 + 4 gives "F5".
    if (AKey >= VK_F1 && AKey <= VK_F1 + 23) return "F" + std::to_string(AKey - VK_F1 + 1);
    if (AKey >= VK_NUMPAD0 && AKey <= VK_NUMPAD9) return "Num " + std::to_string(AKey - VK_NUMPAD0);
    switch (AKey) {
        case VK_BACK: return "BkSp";
        case VK_TAB: return "Tab";
        case VK_RETURN: return "Enter";
        case VK_ESCAPE: return "Esc";
        case VK_SPACE: return "Space";
        case VK_PRIOR: return "PgUp";
        case VK_NEXT: return "PgDn";
        case VK_END: return "End";
        case VK_HOME: return "Home";
        case VK_LEFT: return "Left";
        case VK_UP: return "Up";
        case VK_RIGHT: return "Right";
        case VK_DOWN: return "Down";
        case VK_INSERT: return "Ins";
        case VK_DELETE: return "Del";
        case VK_MULTIPLY: return "Num *";
        case VK_ADD: return "Num +";
        case VK_SUBTRACT: return "Num -";
        case VK_DECIMAL: return "Num .";
        case VK_DIVIDE: return "Num /";
        // An empty name tells ShortCutToText that there is nothing to display.
        default: return std::string();
    }
}

}  // namespace

TShortCut ShortCut(uint16_t AKey, TShiftState AShift) {
    // Keys beyond one byte have no place in a shortcut.
    if (AKey & 0xFF00) return 0;
    // The key fills the low byte and the modifiers are set above it: 'S' (0x53) with Shift and
    // Ctrl gives 0x6053.
    TShortCut Result = AKey;
    if (AShift.Contains(ssShift)) Result |= scShift;
    if (AShift.Contains(ssCtrl)) Result |= scCtrl;
    if (AShift.Contains(ssAlt)) Result |= scAlt;
    return Result;
}

// Modifiers without a named key give no text at all: scCtrl alone returns "", not "Ctrl+".
std::string ShortCutToText(TShortCut AShortCut) {
    const std::string Name = KeyName(AShortCut & 0xFF);
    if (Name.empty()) return std::string();
    std::string Text;
    if (AShortCut & scShift) Text += "Shift+";
    if (AShortCut & scCtrl) Text += "Ctrl+";
    if (AShortCut & scAlt) Text += "Alt+";
    return Text + Name;
}

// ---------------------------------------------------------------------------
// TMenuItem
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS(TMenuItem, [](Classes::TPropertyTable<TMenuItem>& P) {
    // The defaults in this table repeat the field initialisers of the class; keep the two equal
    // when changing either.
    P.Enum("Break", &TMenuItem::Break, &TMenuItem::SetBreak, MenuBreakInfo).Default(mbNone);
    P.String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption).DefaultString("");
    P.Boolean("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
    P.Boolean("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
    P.Boolean("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
    P.Integer("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0).Range(0, 255);
    P.Integer("HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext).Default(0);
    P.String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint).DefaultString("");
    P.Boolean("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
    P.Integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0).Range(0, 0xFFFF);
    P.Boolean("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
})

TMenuItem::TMenuItem(Classes::TComponent* AOwner) : TComponent(AOwner) { FCommand = Commands().Take(); }

TMenuItem::~TMenuItem() {
    // Leaving the parent first takes this item out of its list and drops the native menus above
    // that still show it.
    if (FParent) FParent->Remove(this);
    // The items below go with this one, whoever owns them; each leaves the
    // list as it goes.
    while (!FItems.empty()) delete FItems.back();
    DestroyHandle();
    // Given back last, after the native menus cached on this item and its ancestors are gone, so
    // that none of them carries an identifier another item may take.
    Commands().Give(FCommand);
}

// There is no test for an equal value here or in the setters below: setting the same caption again
// still drops the cached menus, along with anything others appended to them.
void TMenuItem::SetCaption(const std::string& AValue) {
    FCaption = AValue;
    Changed();
}
void TMenuItem::SetShortCut(TShortCut AValue) {
    FShortCut = AValue;
    Changed();
}
void TMenuItem::SetChecked(bool AValue) {
    FChecked = AValue;
    Changed();
}
void TMenuItem::SetEnabled(bool AValue) {
    FEnabled = AValue;
    Changed();
}
void TMenuItem::SetVisible(bool AValue) {
    FVisible = AValue;
    Changed();
}
void TMenuItem::SetBreak(TMenuBreak AValue) {
    FBreak = AValue;
    Changed();
}
void TMenuItem::SetDefault(bool AValue) {
    FDefault = AValue;
    Changed();
}
void TMenuItem::SetRadioItem(bool AValue) {
    FRadioItem = AValue;
    Changed();
}
// The group is not part of the native menus built here, so the cached ones stay valid.
void TMenuItem::SetGroupIndex(uint8_t AValue) { FGroupIndex = AValue; }

// The enabled state is tested here too, because a command can be dispatched without going through
// a native menu that greys the item.
void TMenuItem::Click() {
    if (FEnabled && FOnClick) FOnClick(this);
}

TMenuItem* TMenuItem::Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
        throw EMenuError("Menu index out of range: " + std::to_string(AIndex) + " of " + std::to_string(Count()));
    return FItems[size_t(AIndex)];
}

int TMenuItem::IndexOf(const TMenuItem* AItem) const {
    auto It = std::find(FItems.begin(), FItems.end(), AItem);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

// All checks come before the first change, so a refused item leaves both trees as they were.
void TMenuItem::Insert(int AIndex, TMenuItem* AItem) {
    if (AItem == nullptr) throw EMenuError("Cannot insert an empty menu item");
    if (AItem->FParent) throw EMenuError("Menu item '" + AItem->FCaption + "' is already in a menu");
    // Walks from here up to the root. Inserting an ancestor would close a loop, and the upward
    // walks in Changed and GetParentMenu would never end.
    for (const TMenuItem* P = this; P; P = P->FParent)
        if (P == AItem) throw EMenuError("A menu item cannot be inserted into itself");
    // An index out of range is moved to the nearest end: with three items, 99 appends at 3 and -1
    // inserts at 0.
    AIndex = std::clamp(AIndex, 0, Count());
    FItems.insert(FItems.begin() + AIndex, AItem);
    AItem->FParent = this;
    Changed();
}

// An item that is not a direct child is ignored. Otherwise the caller must see to freeing it, as
// this item no longer will.
void TMenuItem::Remove(TMenuItem* AItem) {
    auto It = std::find(FItems.begin(), FItems.end(), AItem);
    if (It == FItems.end()) return;
    FItems.erase(It);
    AItem->FParent = nullptr;
    Changed();
}

// The destructor of the item calls Remove on its parent, so the list needs no erasing here. A bad
// index throws in Items before anything is freed.
void TMenuItem::Delete(int AIndex) { delete Items(AIndex); }

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

// Searches depth first, starting with this item itself, so a menu's root can be the result;
// TMenu::DispatchCommand rules that out.
TMenuItem* TMenuItem::FindByCommand(uint16_t ACommand) {
    if (FCommand == ACommand) return this;
    for (TMenuItem* I : FItems)
        if (TMenuItem* Found = I->FindByCommand(ACommand)) return Found;
    return nullptr;
}

// Only the topmost item is asked, so a tree that hangs under no menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* I = this;
    while (I->FParent) I = I->FParent;
    return I->FMenu;
}

// Goes up because each ancestor's native menu contains a copy of what lies below it. Menus cached
// further down do not show this item and are kept.
void TMenuItem::Changed() {
    for (TMenuItem* I = this; I; I = I->FParent) I->DestroyHandle();
}

void TMenuItem::DestroyHandle() {
    // DestroyMenu also destroys the submenus attached to the menu, which covers those AppendTo
    // created.
    if (FHandle) Windows::DestroyMenu(FHandle);
    FHandle = 0;
}

Windows::UINT TMenuItem::NativeFlags() const {
    using namespace Windows;
    UINT Flags = MF_STRING;
    if (FChecked) Flags |= MF_CHECKED;
    if (!FEnabled) Flags |= MF_GRAYED;
    if (FBreak == mbBreak) Flags |= MF_MENUBREAK;
    if (FBreak == mbBarBreak) Flags |= MF_MENUBARBREAK;
    return Flags;
}

void TMenuItem::AppendTo(Windows::HMENU AMenu) {
    using namespace Windows;
    // A hidden item is left out together with everything below it.
    if (!FVisible) return;
    if (FCaption == "-") {
        AppendMenuA(AMenu, MF_SEPARATOR, FCommand, nullptr);
        return;
    }
    const UINT Flags = NativeFlags();
    std::string Text = FCaption;
    const std::string Keys = ShortCutToText(FShortCut);
    // The tab puts the shortcut in its own column: "Save" with Ctrl+S becomes "Save", a tab, then
    // "Ctrl+S".
    if (!Keys.empty()) Text += "\t" + Keys;
    if (!FItems.empty()) {
        // A fresh submenu is made instead of using the item's own Handle. Once attached, it is
        // destroyed with AMenu, and a cached handle would then be left pointing to a menu that is
        // gone.
        const HMENU Sub = CreatePopupMenu();
        for (TMenuItem* I : FItems) I->AppendTo(Sub);
        AppendMenuA(AMenu, Flags | MF_POPUP, UINT_PTR(Sub), Text.c_str());
    } else {
        AppendMenuA(AMenu, Flags, FCommand, Text.c_str());
    }
    // The entry just appended is the last, so with three entries its position is 2. TRUE selects
    // by position, which also works for a submenu entry, appended without the item's identifier.
    if (FDefault) SetMenuDefaultItem(AMenu, UINT(GetMenuItemCount(AMenu) - 1), TRUE);
}

Windows::HMENU TMenuItem::Handle() {
    // IsMenu catches a menu destroyed elsewhere, for example with a native menu it had been
    // attached to; it is then built again.
    if (FHandle && Windows::IsMenu(FHandle)) return FHandle;
    FHandle = Windows::CreatePopupMenu();
    for (TMenuItem* I : FItems) I->AppendTo(FHandle);
    return FHandle;
}

Classes::TComponent* TMenuItem::GetParentComponent() const {
    // The root item is internal, so its direct children report the menu itself as their parent.
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(Classes::TComponent* AValue) {
    // Must come first, since Insert refuses an item that still has a parent. With null or a
    // component of another type, the item ends up without a parent.
    if (FParent) FParent->Remove(this);
    if (auto* Menu = dynamic_cast<TMenu*>(AValue))
        Menu->Items()->Add(this);
    else if (auto* Item = dynamic_cast<TMenuItem*>(AValue))
        Item->Add(this);
}

void TMenuItem::GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) {
    // Items with another owner, or none, such as those from NewItem, are not passed on.
    for (TMenuItem* I : FItems)
        if (I->Owner() == ARoot) AProc(I);
}

// ---------------------------------------------------------------------------
// TMenu, TPopupMenu
// ---------------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS_NOPROPS(TMenu)

TMenu::TMenu(Classes::TComponent* AOwner) : TComponent(AOwner) {
    // The root item is no component of anyone's: it is never written or read.
    FItems = new TMenuItem(nullptr);
    // Set on the root alone; GetParentMenu and GetParentComponent find the menu through it.
    FItems->FMenu = this;
}

TMenu::~TMenu() { delete FItems; }

bool TMenu::DispatchCommand(uint16_t ACommand) {
    TMenuItem* Item = FItems->FindByCommand(ACommand);
    // The root has an identifier as well, but no native entry stands for it. A disabled item still
    // counts as found: Click does nothing and the result is true.
    if (!Item || Item == FItems) return false;
    Item->Click();
    return true;
}

void TMenu::GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) {
    FItems->GetChildren(AProc, ARoot);
}

TOVREN_IMPLEMENT_CLASS(TPopupMenu, [](Classes::TPropertyTable<TPopupMenu>& P) {
    P.Enum("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, PopupAlignmentInfo).Default(paLeft);
})

TPopupMenu::TPopupMenu(Classes::TComponent* AOwner) : TMenu(AOwner) { PopupList().Add(this); }

// Runs before the base destructor frees the items, so the list never offers a menu whose tree is
// already gone.
TPopupMenu::~TPopupMenu() { PopupList().Remove(this); }

void TPopupMenu::Popup(int X, int Y) {
    using namespace Windows;
    // Raised before Handle is called, so items the handler adds or changes are in the menu that
    // appears.
    if (FOnPopup) FOnPopup(this);
    // TPM_RETURNCMD makes the call return the chosen identifier, or 0 if the menu was dismissed.
    // It can then be sent synchronously, before Popup returns.
    UINT Flags = TPM_RIGHTBUTTON | TPM_RETURNCMD;
    if (FAlignment == paRight) Flags |= TPM_RIGHTALIGN;
    if (FAlignment == paCenter) Flags |= TPM_CENTERALIGN;
    const HWND Owner = PopupList().Window();
    const UINT Command = UINT(TrackPopupMenu(Handle(), Flags, X, Y, 0, Owner, nullptr));
    // As a chosen command reaches any popup menu: through the list's window.
    if (Command) SendMessageA(Owner, Messages::WM_COMMAND, Command, 0);
}

// ---------------------------------------------------------------------------
// TPopupList
// ---------------------------------------------------------------------------

void TPopupList::Add(TPopupMenu* AMenu) { FMenus.push_back(AMenu); }

void TPopupList::Remove(TPopupMenu* AMenu) {
    FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), AMenu), FMenus.end());
}

Windows::HWND TPopupList::Window() {
    // One window serves all popup menus. It is made on first use and again if it has been
    // destroyed since.
    if (!FWindow || !Windows::IsWindow(FWindow))
        FWindow = Classes::AllocateHWnd([this](Messages::TMessage& M) {
            if (M.Msg == Messages::WM_COMMAND) {
                // The identifier is in the low word of WParam. A result of 0 reports the command
                // as handled, 1 that no listed menu has it.
                M.Result = DispatchCommand(uint16_t(M.WParam & 0xFFFF)) ? 0 : 1;
                return;
            }
            M.Result = Windows::DefWindowProcA(FWindow, M.Msg, M.WParam, M.LParam);
        });
    return FWindow;
}

bool TPopupList::DispatchCommand(uint16_t ACommand) {
    // A copy: a click handler may create or free popup menus.
    const std::vector<TPopupMenu*> Menus = FMenus;
    // The lookup in FMenus must stay ahead of the call, so that a pointer from the copy is used
    // only while its menu is still listed. The first match ends the search, which is enough
    // because live items do not share identifiers.
    for (TPopupMenu* M : Menus)
        if (std::find(FMenus.begin(), FMenus.end(), M) != FMenus.end() && M->DispatchCommand(ACommand)) return true;
    return false;
}

TPopupList& PopupList() {
    static auto* List = new TPopupList;
    return *List;
}

// ---------------------------------------------------------------------------

TMenuItem* NewItem(const std::string& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   System::TNotifyEvent AOnClick, int AHelpContext, const std::string& AName) {
    // Without an owner, the item is the caller's to free until it is added to a parent item, which
    // then frees it.
    auto* Item = new TMenuItem(nullptr);
    Item->SetCaption(ACaption);
    Item->SetShortCut(AShortCut);
    Item->SetChecked(AChecked);
    Item->SetEnabled(AEnabled);
    Item->SetOnClick(std::move(AOnClick));
    Item->SetHelpContext(AHelpContext);
    Item->SetName(AName);
    return Item;
}

TMenuItem* NewLine() {
    auto* Item = new TMenuItem(nullptr);
    // AppendTo recognises a separator by this exact caption.
    Item->SetCaption("-");
    return Item;
}

}  // namespace Menus
