#include "controlmenu/ControlMenu.h"

namespace ControlMenu {

using Menus::NewItem;
using Menus::TMenuItem;
using Menus::TPopupMenu;
using System::TNotifyEvent;

TOVREN_IMPLEMENT_CLASS(TControlMenu, [](Classes::TPropertyTable<TControlMenu>& P) {
    P.Reference<TPopupMenu>("InputMenu", &TControlMenu::InputMenu, &TControlMenu::SetInputMenu);
})

// Every program that links this library keeps this file (the library asks the
// linker for the symbol), so form files find TControlMenu by name.
extern "C" const char tovren_unit_controlmenu = 0;

void Initialization() { Classes::RegisterClass(TControlMenu::StaticClass()); }
void Finalization() { Classes::UnRegisterClass(TControlMenu::StaticClass()); }

namespace {
#ifndef TOVREN_PACKAGE
// Linked into a program: initialised when it starts. (A package's loader
// initialises its units itself.)
const bool Initialized = (Initialization(), true);
#endif

// Copies the items below AItem into the native menu AMenu, each under its own
// command identifier. A caption of "-" is a separator whatever else the item
// has; an item with items of its own becomes a submenu whatever its state; any
// other item is copied when visible, with its check mark, grayed state and break.
void AppendNativeItems(TMenuItem* AItem, Windows::HMENU AMenu) {
    using namespace Windows;
    for (int I = 0; I < AItem->Count(); ++I) {
        TMenuItem* Child = AItem->Items(I);
        const std::string Text = Child->Caption() + "\t" + Menus::ShortCutToText(Child->ShortCut());
        if (Child->Caption() == "-") {
            AppendMenuA(AMenu, MF_SEPARATOR, Child->Command(), nullptr);
        } else if (Child->Count() != 0) {
            const HMENU Sub = CreatePopupMenu();
            AppendNativeItems(Child, Sub);
            AppendMenuA(AMenu, MF_POPUP, UINT_PTR(Sub), Text.c_str());
        } else if (Child->Visible()) {
            AppendMenuA(AMenu, Child->NativeFlags(), Child->Command(), Text.c_str());
        }
    }
}
}  // namespace

TControlMenu::TControlMenu(Classes::TComponent* AOwner) : TComponent(AOwner) { AutoInitialize(); }

TControlMenu::~TControlMenu() { AutoDestroy(); }

void TControlMenu::AutoInitialize() {
    FInputMenu = nullptr;
    FOutputMenu = new TPopupMenu(this);
}

void TControlMenu::AutoDestroy() {
    delete FOutputMenu;
    FOutputMenu = nullptr;
}

void TControlMenu::Loaded() { inherited::Loaded(); }

void TControlMenu::SetInputMenu(Menus::TPopupMenu* AValue) {
    FInputMenu = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TControlMenu::Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) {
    inherited::Notification(AComponent, AOperation);
    if (AOperation == Classes::opRemove && AComponent == FInputMenu) FInputMenu = nullptr;
}

Forms::TCustomForm& TControlMenu::OwnerForm() const {
    return Forms::OwnerFormOf(*this, "TControlMenu '" + Name() + "'");
}

TPopupMenu* TControlMenu::GetOutputMenu() {
    // The form first: a control menu that cannot serve keeps its last menu.
    Forms::TCustomForm& Form = OwnerForm();
    delete FOutputMenu;
    FOutputMenu = nullptr;
    FOutputMenu = new TPopupMenu(this);
    TMenuItem* Items = FOutputMenu->Items();
    Items->Add(NewItem("&Restore", 0, false, true, TNotifyEvent(this, &TControlMenu::RestoreClick), 0, "RestoreItem"));
    Items->Add(NewItem("&Move", 0, false, true, TNotifyEvent(this, &TControlMenu::MoveClick), 0, "MoveItem"));
    Items->Add(NewItem("&Size", 0, false, true, TNotifyEvent(this, &TControlMenu::SizeClick), 0, "SizeItem"));
    Items->Add(NewItem("Mi&nimize", 0, false, true, TNotifyEvent(this, &TControlMenu::MinimizeClick), 0, "MinimizeItem"));
    Items->Add(NewItem("Ma&ximize", 0, false, true, TNotifyEvent(this, &TControlMenu::MaximizeClick), 0, "MaximizeItem"));
    Items->Add(Menus::NewLine());
    Items->Add(NewItem("&Close", Menus::ShortCut(Messages::VK_F4, {Menus::ssAlt}), false, true,
                       TNotifyEvent(this, &TControlMenu::CloseClick), 0, "CloseItem"));
    const Forms::TWindowState State = Form.WindowState();
    Items->Items(0)->SetEnabled(State == Forms::wsMaximized);
    Items->Items(1)->SetEnabled(State == Forms::wsNormal);
    Items->Items(2)->SetEnabled(State == Forms::wsNormal);
    Items->Items(3)->SetEnabled(true);
    Items->Items(4)->SetEnabled(State == Forms::wsNormal);
    Items->Items(6)->SetDefault(true);
    const Windows::HMENU Native = FOutputMenu->Handle();
    if (FInputMenu) AppendNativeItems(FInputMenu->Items(), Native);
    return FOutputMenu;
}

void TControlMenu::RestoreClick(System::TObject*) { OwnerForm().SetWindowState(Forms::wsNormal); }

void TControlMenu::MoveClick(System::TObject*) {
    OwnerForm().Perform(Messages::WM_SYSCOMMAND, Messages::SC_MOVE, 0);
}

void TControlMenu::SizeClick(System::TObject*) {
    OwnerForm().Perform(Messages::WM_SYSCOMMAND, Messages::SC_SIZE, 0);
}

void TControlMenu::MinimizeClick(System::TObject*) {
    Forms::TCustomForm& Form = OwnerForm();
    if (Form.FormStyle() == Forms::fsMDIChild)
        Form.SetWindowState(Forms::wsMinimized);
    else
        Forms::Application->Minimize();
}

void TControlMenu::MaximizeClick(System::TObject*) { OwnerForm().SetWindowState(Forms::wsMaximized); }

void TControlMenu::CloseClick(System::TObject*) { OwnerForm().Close(); }

void Register() { Classes::RegisterComponents("Lustrel", {TControlMenu::StaticClass()}); }

}  // namespace ControlMenu
