// TControlMenu: the window menu of a form without a standard frame. Each
// GetOutputMenu builds a new popup menu: the standard window commands (Restore,
// Move, Size, Minimize, Maximize, Close), enabled as the owner form's window
// state allows, followed by native copies of the items of InputMenu. Choosing a
// copied item clicks the input menu's own item (the copies carry its command
// identifiers).
//
// The owner must be a form: the commands act on it. Anything else raises
// EInvalidOperation when a command or the menu needs it.
#pragma once

#include <string>

#include "classlib/Classes.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace ControlMenu {

class TControlMenu : public Classes::TComponent, public Forms::ISystemMenu {
    TOVREN_CLASS(TControlMenu, Classes::TComponent)
public:
    explicit TControlMenu(Classes::TComponent* AOwner);
    ~TControlMenu() override;

    void Loaded() override;
    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;

    // Frees the menu the previous call returned, builds a new one and returns
    // it. The control menu keeps it; it lasts until the next call.
    Menus::TPopupMenu* GetOutputMenu();
    bool Execute() { return true; }
    // A form that names this control menu opens it for Alt+Space.
    Menus::TPopupMenu* SystemMenuPopup() override { return GetOutputMenu(); }

    Menus::TPopupMenu* InputMenu() const { return FInputMenu; }
    // The menu may belong to anyone (another form, a data module): the control
    // menu asks to hear of its destruction.
    void SetInputMenu(Menus::TPopupMenu* AValue);
    // The menu the last GetOutputMenu built (an empty one before the first).
    Menus::TPopupMenu* OutputMenu() const { return FOutputMenu; }

    void RestoreClick(System::TObject* Sender);
    void MoveClick(System::TObject* Sender);
    void SizeClick(System::TObject* Sender);
    void MinimizeClick(System::TObject* Sender);
    void MaximizeClick(System::TObject* Sender);
    void CloseClick(System::TObject* Sender);

private:
    void AutoInitialize();
    void AutoDestroy();
    // The owner as a form; EInvalidOperation when it is not one.
    Forms::TCustomForm& OwnerForm() const;

    Menus::TPopupMenu* FInputMenu = nullptr;
    Menus::TPopupMenu* FOutputMenu = nullptr;
};

// Puts TControlMenu on the palette page "Lustrel".
void Register();

// The unit's start and end: while it is initialised, form files find TControlMenu by
// name. A program that links the unit initialises it when it starts (a static
// initialiser); a package initialises it when it is loaded.
void Initialization();
void Finalization();

}  // namespace ControlMenu

TOVREN_PUBLIC_END
