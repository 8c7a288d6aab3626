// A skinned window: a borderless form with the four caption buttons (system
// menu, minimize, maximize, close), a control menu with an item of its own,
// and one free button. Close it with its close button, or choose Close in the
// menu its system-menu button opens.
#include <cstdio>

#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "controlmenu/ControlMenu.h"
#include "morphbitbutton/MorphBitButton.h"

using MorphBitButton::TMorphBitButton;

namespace {

TMorphBitButton* AddButton(Forms::TForm* AForm, MorphBitButton::TButtonKind AKind, int ALeft, int ATop) {
    auto* Button = new TMorphBitButton(AForm);
    Button->SetParent(AForm);
    Button->SetBounds(ALeft, ATop, 25, 18);
    Button->SetKind(AKind);
    return Button;
}

}  // namespace

int main() {
    try {
        Forms::Application->Initialize();
        Forms::TForm* Form = nullptr;
        Forms::Application->CreateForm(Form);
        Form->SetCaption("Skinned window");
        Form->SetBorderStyle(Forms::bsNone);
        Form->SetBounds(200, 150, 320, 200);
        Form->SetColor(Graphics::clBtnFace);

        // The window menu: the standard commands, then an item of our own.
        auto* Extra = new Menus::TPopupMenu(Form);
        Extra->Items()->Add(Menus::NewLine());
        Extra->Items()->Add(Menus::NewItem("&Say hello", 0, false, true,
                                           [](System::TObject*) { std::puts("Hello from the control menu"); }, 0,
                                           "SayHello"));
        auto* Menu = new ControlMenu::TControlMenu(Form);
        Menu->SetInputMenu(Extra);

        AddButton(Form, MorphBitButton::bkSysMenu, 4, 4)->SetControlMenu(Menu);
        AddButton(Form, MorphBitButton::bkMinButton, 320 - 3 * 27, 4);
        AddButton(Form, MorphBitButton::bkMaxButton, 320 - 2 * 27, 4);
        AddButton(Form, MorphBitButton::bkClose, 320 - 27, 4);

        // A free button: it morphs under the mouse and tells of its clicks.
        auto* Free = AddButton(Form, MorphBitButton::bkCustom, 140, 90);
        Free->SetOnClick([](System::TObject*) { std::puts("Clicked"); });

        Forms::Application->Run();
        return 0;
    } catch (const SysUtils::Exception& E) {
        std::fprintf(stderr, "%s: %s\n", E.ClassName().c_str(), E.Message().c_str());
        return 1;
    }
}
