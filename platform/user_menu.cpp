// Native popup menus: item lists behind checked HMENU handles. A submenu
// belongs to the one menu it was appended to and goes with it; destroyed on its
// own it leaves its item behind, marked as opening nothing.
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/handles.h"
#include "platform/user_internal.h"

namespace Windows::User {

namespace {

struct TMenuObject {
    std::vector<TMenuItemInfo> Items;
    HMENU Parent = 0;  // the menu this one was appended to, 0 while free
};

// Never destroyed, as the other handle tables: menus may still be destroyed
// while static objects go (the application's forms at the program's end).
Handles::THandleTable<TMenuObject>& Menus() {
    static auto* Table = new Handles::THandleTable<TMenuObject>(Handles::THandleType::Menu);
    return *Table;
}

// Items of every menu change under this lock (menus may be built on any thread).
std::recursive_mutex& MenuLock() {
    static auto* Lock = new std::recursive_mutex;
    return *Lock;
}

std::shared_ptr<TMenuObject> FindMenu(HMENU AMenu) {
    std::shared_ptr<TMenuObject> M = Menus().Find(AMenu);
    if (!M) SetLastError(ERROR_INVALID_HANDLE);
    return M;
}

// A popup item's identifier is its submenu's handle. By command, an item with
// that identifier anywhere in the tree comes first; the popup item is found
// only when there is none. Call with MenuLock held.
TMenuItemInfo* FindCommand(TMenuObject& AMenu, UINT AItem, TMenuItemInfo*& APopup) {
    for (TMenuItemInfo& I : AMenu.Items) {
        if (I.Flags & MF_POPUP) {
            if (!APopup && I.Sub == AItem) APopup = &I;
            if (I.SubGone) continue;
            if (std::shared_ptr<TMenuObject> Sub = Menus().Find(I.Sub))
                if (TMenuItemInfo* Found = FindCommand(*Sub, AItem, APopup)) return Found;
        } else if (!(I.Flags & MF_SEPARATOR) && I.Id == (AItem & 0xFFFF)) {
            return &I;
        }
    }
    return nullptr;
}

// The item an AItem/AFlags pair names: by position, or by command searching
// submenus depth first. Null when there is none. Call with MenuLock held.
TMenuItemInfo* Locate(TMenuObject& AMenu, UINT AItem, UINT AFlags) {
    if (AFlags & MF_BYPOSITION) return AItem < AMenu.Items.size() ? &AMenu.Items[AItem] : nullptr;
    TMenuItemInfo* Popup = nullptr;
    TMenuItemInfo* Found = FindCommand(AMenu, AItem, Popup);
    return Found ? Found : Popup;
}

// How many levels a menu tree has (1 for a menu without submenus).
int TreeDepth(HMENU AMenu) {
    std::shared_ptr<TMenuObject> M = Menus().Find(AMenu);
    if (!M) return 0;
    int Below = 0;
    for (const TMenuItemInfo& I : M->Items)
        if ((I.Flags & MF_POPUP) && !I.SubGone) Below = std::max(Below, TreeDepth(I.Sub));
    return 1 + Below;
}

// How many menus a menu lies in, itself included.
int LevelOf(HMENU AMenu) {
    int Level = 0;
    for (HMENU H = AMenu; H;) {
        std::shared_ptr<TMenuObject> M = Menus().Find(H);
        if (!M) break;
        ++Level;
        H = M->Parent;
    }
    return Level;
}

bool Contains(HMENU ARoot, HMENU AMenu) {
    if (ARoot == AMenu) return true;
    std::shared_ptr<TMenuObject> M = Menus().Find(ARoot);
    if (!M) return false;
    for (const TMenuItemInfo& I : M->Items)
        if ((I.Flags & MF_POPUP) && !I.SubGone && Contains(I.Sub, AMenu)) return true;
    return false;
}

void DestroyTree(HMENU AMenu) {
    std::shared_ptr<TMenuObject> M = Menus().Erase(AMenu);
    if (!M) return;
    for (const TMenuItemInfo& I : M->Items)
        if ((I.Flags & MF_POPUP) && !I.SubGone) DestroyTree(I.Sub);
}

// The deepest menu tree AppendMenuA builds, counted in menus from the root down.
constexpr int MaxMenuDepth = 25;

constexpr UINT StateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR;

}  // namespace

bool MenuItems(HMENU AMenu, std::vector<TMenuItemInfo>& AItems) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return false;
    AItems = M->Items;
    for (TMenuItemInfo& I : AItems)
        if (I.SubGone) I.Sub = 0;
    return true;
}

size_t MenuObjectCount() { return Menus().Count(); }

}  // namespace Windows::User

namespace Windows {

using namespace User;

HMENU CreatePopupMenu() {
    HMENU Menu = Menus().Insert(std::make_shared<TMenuObject>());
    if (!Menu) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Menu;
}

BOOL AppendMenuA(HMENU AMenu, UINT AFlags, UINT_PTR AIDNewItem, const char* ANewItem) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return FALSE;
    TMenuItemInfo Item;
    Item.Flags = AFlags & StateMask;
    // A text item given no text at all is a separator; an empty text is not.
    if ((AFlags & MF_SEPARATOR) || (!(AFlags & MF_POPUP) && !ANewItem)) {
        // Separators are never chosen, and read back grayed and disabled.
        Item.Flags = MF_SEPARATOR | MF_GRAYED | MF_DISABLED | (AFlags & (MF_MENUBREAK | MF_MENUBARBREAK));
        Item.Id = UINT(AIDNewItem & 0xFFFF);
    } else if ((AFlags & MF_POPUP) && !Menus().Contains(HMENU(AIDNewItem))) {
        // MF_POPUP with a handle that is no menu: a plain item with that identifier.
        Item.Flags &= ~MF_POPUP;
        Item.Id = UINT(AIDNewItem & 0xFFFF);
        Item.Text = ANewItem ? ANewItem : "";
    } else if (AFlags & MF_POPUP) {
        const HMENU Sub = HMENU(AIDNewItem);
        std::shared_ptr<TMenuObject> S = Menus().Find(Sub);
        // One owner per submenu, and no cycles: either would destroy a menu twice.
        if (S->Parent != 0 || Contains(Sub, AMenu)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Menus nest MaxMenuDepth levels deep at most; a deeper tree fails
        // without an error code.
        if (LevelOf(AMenu) + TreeDepth(Sub) > MaxMenuDepth) return FALSE;
        S->Parent = AMenu;
        Item.Sub = Sub;
        Item.Text = ANewItem ? ANewItem : "";
    } else {
        Item.Id = UINT(AIDNewItem & 0xFFFF);
        Item.Text = ANewItem ? ANewItem : "";
    }
    M->Items.push_back(std::move(Item));
    return TRUE;
}

BOOL DestroyMenu(HMENU AMenu) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return FALSE;
    // A submenu destroyed on its own keeps its item in the parent (positions
    // stay put). The item is marked so that a later menu given a handle with
    // the same value is never taken for it.
    if (M->Parent)
        if (std::shared_ptr<TMenuObject> P = Menus().Find(M->Parent))
            for (TMenuItemInfo& I : P->Items)
                if ((I.Flags & MF_POPUP) && I.Sub == AMenu) I.SubGone = true;
    DestroyTree(AMenu);
    return TRUE;
}

BOOL IsMenu(HMENU AMenu) { return Menus().Contains(AMenu) ? TRUE : FALSE; }

int GetMenuItemCount(HMENU AMenu) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    return M ? int(M->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU AMenu, int APos) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M || APos < 0 || size_t(APos) >= M->Items.size()) return 0xFFFFFFFFu;
    const TMenuItemInfo& I = M->Items[size_t(APos)];
    return (I.Flags & (MF_POPUP | MF_SEPARATOR)) ? 0xFFFFFFFFu : I.Id;
}

HMENU GetSubMenu(HMENU AMenu, int APos) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M || APos < 0 || size_t(APos) >= M->Items.size()) return 0;
    return M->Items[size_t(APos)].Sub;
}

UINT GetMenuState(HMENU AMenu, UINT AItem, UINT AFlags) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return 0xFFFFFFFFu;
    TMenuItemInfo* I = Locate(*M, AItem, AFlags);
    if (!I) return 0xFFFFFFFFu;
    if (I->Flags & MF_POPUP) {
        // The submenu's item count in bits 8..15, the item's flags below.
        std::shared_ptr<TMenuObject> Sub = I->SubGone ? nullptr : Menus().Find(I->Sub);
        const UINT Count = Sub ? UINT(Sub->Items.size()) : 0;
        return ((Count & 0xFF) << 8) | (I->Flags & 0xFF);
    }
    return I->Flags | (I->Default ? MF_DEFAULT : 0);
}

std::string GetMenuText(HMENU AMenu, UINT AItem, UINT AFlags) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return std::string();
    TMenuItemInfo* I = Locate(*M, AItem, AFlags);
    return I ? I->Text : std::string();
}

int GetMenuStringA(HMENU AMenu, UINT AItem, char* ABuffer, int AMax, UINT AFlags) {
    const std::string Text = GetMenuText(AMenu, AItem, AFlags);
    if (!ABuffer || AMax == 0) return int(Text.size());
    if (AMax < 0) return 0;
    const size_t N = std::min(Text.size(), size_t(AMax - 1));
    std::memcpy(ABuffer, Text.data(), N);
    ABuffer[N] = 0;
    return int(N);
}

BOOL SetMenuDefaultItem(HMENU AMenu, UINT AItem, UINT AByPos) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return FALSE;
    TMenuItemInfo* Target = nullptr;
    if (AItem != 0xFFFFFFFFu) {
        Target = Locate(*M, AItem, AByPos ? MF_BYPOSITION : MF_BYCOMMAND);
        // By command the default must be an item of this menu itself.
        if (!Target || (!AByPos && std::none_of(M->Items.begin(), M->Items.end(),
                                                [&](const TMenuItemInfo& I) { return &I == Target; }))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    for (TMenuItemInfo& I : M->Items) I.Default = &I == Target;
    return TRUE;
}

namespace {
BOOL ChangeItem(HMENU AMenu, UINT AItem, UINT AFlags, UINT AMask, UINT AValue, BOOL AWasSet(UINT)) {
    std::lock_guard Lock(MenuLock());
    std::shared_ptr<TMenuObject> M = FindMenu(AMenu);
    if (!M) return BOOL(-1);
    TMenuItemInfo* I = Locate(*M, AItem, AFlags);
    if (!I) return BOOL(-1);
    const BOOL Old = AWasSet(I->Flags);
    I->Flags = (I->Flags & ~AMask) | (AValue & AMask);
    return Old;
}
}  // namespace

// Both return the previous state (MF_GRAYED / MF_CHECKED or 0), -1 when there is no such item.
BOOL EnableMenuItem(HMENU AMenu, UINT AItem, UINT AEnable) {
    return ChangeItem(AMenu, AItem, AEnable, MF_GRAYED | MF_DISABLED, AEnable,
                      [](UINT F) -> BOOL { return BOOL(F & (MF_GRAYED | MF_DISABLED)); });
}

BOOL CheckMenuItem(HMENU AMenu, UINT AItem, UINT ACheck) {
    return ChangeItem(AMenu, AItem, ACheck, MF_CHECKED, ACheck, [](UINT F) -> BOOL { return BOOL(F & MF_CHECKED); });
}

}  // namespace Windows
