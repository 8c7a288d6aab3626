// The demonstration form: a borderless form with its own caption buttons
// (system menu, minimize, maximize, close), three free buttons and a control
// menu that extends a popup menu of the form. Everything comes from the form
// resource TFORM1; no event is bound to a handler.
#pragma once

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "controlmenu/ControlMenu.h"
#include "morphbitbutton/MorphBitButton.h"

class TForm1 : public Forms::TForm {
    TOVREN_CLASS(TForm1, Forms::TForm)
public:
    // Reads the form resource TFORM1 of the program; raises Classes::EResNotFound
    // when there is none.
    explicit TForm1(Classes::TComponent* AOwner);

    // Published: the reader sets each from the component of that name.
    Menus::TPopupMenu* PopupMenu1 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton1 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton2 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton3 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton4 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton5 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton6 = nullptr;
    MorphBitButton::TMorphBitButton* MorphBitButton7 = nullptr;
    ControlMenu::TControlMenu* ControlMenu1 = nullptr;
    Menus::TMenuItem* N1 = nullptr;
    Menus::TMenuItem* AboutLustrelset1 = nullptr;
    ExtCtrls::TBevel* Bevel1 = nullptr;
};

// The application's main form, made by the program's main routine.
extern TForm1* Form1;

// The help file the program names: a fixed absolute path (it need not exist:
// the default help hook's window shows the request whatever the file).
inline constexpr const char* DemoHelpFile = "/usr/share/doc/tovren/LustrelDemo.hlp";
