// Menus: menu items in a tree (TMenuItem), popup menus that show them through
// the platform's native popup menus (TPopupMenu), shortcuts, and the list of
// popup menus through which a chosen command reaches the item that carries it.
//
// Every item gets a command identifier, unique among the live items of the
// program (16 bits, never 0), when it is created. A native menu built from the
// items carries those identifiers, so whatever native menu shows an item (also
// a copy made elsewhere), choosing it ends in that item's Click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Menus {

// A key with modifiers: the virtual key in the low byte, scShift, scCtrl and
// scAlt above it; 0 is no shortcut.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// The shift states ShortCut takes.
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl };
using TShiftState = System::TSet<TShiftStateItem>;

TShortCut ShortCut(uint16_t AKey, TShiftState AShift);
// The display text of a shortcut ("Alt+F4", "Ctrl+Shift+S"); "" for none.
std::string ShortCutToText(TShortCut AShortCut);

enum TMenuBreak : uint8_t { mbNone, mbBreak, mbBarBreak };
enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };
extern const Classes::TEnumInfo MenuBreakInfo;
extern const Classes::TEnumInfo PopupAlignmentInfo;

class TMenu;

class TMenuItem : public Classes::TComponent {
    TOVREN_CLASS(TMenuItem, Classes::TComponent)
public:
    explicit TMenuItem(Classes::TComponent* AOwner);
    // Frees the items it holds and leaves its parent item.
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut AValue);
    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    TMenuBreak Break() const { return FBreak; }
    void SetBreak(TMenuBreak AValue);
    // Drawn in bold; chosen by a double click where the menu offers that.
    bool Default() const { return FDefault; }
    void SetDefault(bool AValue);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool AValue);
    uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t AValue);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int AValue) { FHelpContext = AValue; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& AValue) { FHint = AValue; }
    // The command identifier native menus carry for this item.
    uint16_t Command() const { return FCommand; }
    // The native menu flags of its state: MF_CHECKED, MF_GRAYED, MF_MENUBREAK or MF_MENUBARBREAK.
    Windows::UINT NativeFlags() const;

    const System::TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(System::TNotifyEvent AValue) { FOnClick = std::move(AValue); }
    // Raises OnClick (an item that is not enabled does nothing).
    virtual void Click();

    // ---- the tree ----
    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int AIndex) const;
    TMenuItem* Parent() const { return FParent; }
    int IndexOf(const TMenuItem* AItem) const;
    // The item must not have a parent already (EMenuError otherwise), nor be this item or above it.
    void Add(TMenuItem* AItem);
    void Insert(int AIndex, TMenuItem* AItem);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* AItem);
    // Frees the item at AIndex / every item.
    void Delete(int AIndex);
    void Clear();
    // The item (this one or below) with the command, null when none.
    TMenuItem* FindByCommand(uint16_t ACommand);

    // A native popup menu of the items below this one, built on first use and
    // rebuilt after the items change. The item keeps it; what others append to
    // it stays until the items change.
    Windows::HMENU Handle();
    // The menu this item belongs to (through its parents), null when none.
    TMenu* GetParentMenu() const;

    bool HasParent() const override { return true; }
    Classes::TComponent* GetParentComponent() const override;
    void SetParentComponent(Classes::TComponent* AValue) override;
    void GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) override;

private:
    friend class TMenu;
    // The items (or a property shown in the native menu) changed: the native
    // menus built so far, here and above, are out of date.
    void Changed();
    void DestroyHandle();
    void AppendTo(Windows::HMENU AMenu);

    std::string FCaption;
    TShortCut FShortCut = 0;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    TMenuBreak FBreak = mbNone;
    bool FDefault = false;
    bool FRadioItem = false;
    uint8_t FGroupIndex = 0;
    int FHelpContext = 0;
    std::string FHint;
    uint16_t FCommand = 0;
    System::TNotifyEvent FOnClick;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;  // set on a menu's root item only
    Windows::HMENU FHandle = 0;
};

TOVREN_EXCEPTION(EMenuError, SysUtils::Exception);

class TMenu : public Classes::TComponent {
    TOVREN_CLASS(TMenu, Classes::TComponent)
public:
    explicit TMenu(Classes::TComponent* AOwner);
    ~TMenu() override;

    // The root item: the menu's items are its items.
    TMenuItem* Items() const { return FItems; }
    // The native menu of the root item.
    Windows::HMENU Handle() { return FItems->Handle(); }
    // Clicks the item with the command; false when this menu has none.
    bool DispatchCommand(uint16_t ACommand);

    void GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) override;

private:
    TMenuItem* FItems;
};

class TPopupMenu : public TMenu {
    TOVREN_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(Classes::TComponent* AOwner);
    ~TPopupMenu() override;

    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment AValue) { FAlignment = AValue; }
    const System::TNotifyEvent& OnPopup() const { return FOnPopup; }
    void SetOnPopup(System::TNotifyEvent AValue) { FOnPopup = std::move(AValue); }

    // Shows the menu at the screen point (its top-left corner for paLeft, its
    // top-right for paRight, its top centre for paCenter) and returns once it
    // has closed; the chosen item's OnClick has run by then.
    virtual void Popup(int X, int Y);

private:
    TPopupAlignment FAlignment = paLeft;
    System::TNotifyEvent FOnPopup;
};

// The program's popup menus, and the window that hands a chosen command to the
// one holding the item with that identifier.
class TPopupList {
public:
    void Add(TPopupMenu* AMenu);
    void Remove(TPopupMenu* AMenu);
    int Count() const { return int(FMenus.size()); }
    // The window popup menus name as their owner; WM_COMMAND to it is dispatched.
    Windows::HWND Window();
    // Clicks the item with the command in whichever listed menu has it.
    bool DispatchCommand(uint16_t ACommand);

private:
    std::vector<TPopupMenu*> FMenus;
    Windows::HWND FWindow = 0;
};
TPopupList& PopupList();

// A new item, not owned by any component.
TMenuItem* NewItem(const std::string& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   System::TNotifyEvent AOnClick, int AHelpContext, const std::string& AName);
// A new separator item (caption "-"), not owned.
TMenuItem* NewLine();

}  // namespace Menus

TOVREN_PUBLIC_END
