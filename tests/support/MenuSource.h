// A component that stands in for a form's window menu (what Alt+Space opens):
// a popup menu with one item.
#pragma once

#include "classlib/Forms.h"
#include "classlib/Menus.h"

class TMenuSource : public Classes::TComponent, public Forms::ISystemMenu {
public:
    explicit TMenuSource(Classes::TComponent* AOwner) : TComponent(AOwner), Menu(new Menus::TPopupMenu(this)) {
        auto* Item = new Menus::TMenuItem(Menu);
        Item->SetCaption("Close");
        Menu->Items()->Add(Item);
    }
    Menus::TPopupMenu* SystemMenuPopup() override { return Menu; }
    Menus::TPopupMenu* Menu;
};
