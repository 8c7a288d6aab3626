// A program whose main form writes its events on standard output, one a line,
// and closes as soon as it is active; the program then returns from main
// (`tovren_events_program return`) or calls exit from the handler
// (`tovren_events_program exit`). Tests run it to see that the end of a program
// destroys the application's forms.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classlib/Forms.h"
#include "classlib/Menus.h"

namespace {

bool ExitFromHandler = false;

void Say(const char* AEvent) {
    std::printf("%s\n", AEvent);
    std::fflush(stdout);
}

class TMainForm : public Forms::TForm {
public:
    explicit TMainForm(Classes::TComponent* AOwner) : TForm(AOwner) {
        SetOnCreate(System::TNotifyEvent(this, &TMainForm::FormCreate));
        SetOnShow([](System::TObject*) { Say("OnShow"); });
        SetOnActivate(System::TNotifyEvent(this, &TMainForm::FormActivate));
        SetOnDeactivate([](System::TObject*) { Say("OnDeactivate"); });
        SetOnHide([](System::TObject*) { Say("OnHide"); });
        SetOnDestroy(System::TNotifyEvent(this, &TMainForm::FormDestroy));
    }

private:
    void FormCreate(System::TObject*) {
        Say("OnCreate");
        // A popup menu whose native menu exists when the program ends.
        FMenu = new Menus::TPopupMenu(this);
        FMenu->Items()->Add(Menus::NewItem("Item", 0, false, true, nullptr, 0, "Item1"));
        FMenu->Handle();
    }
    void FormActivate(System::TObject*) {
        Say("OnActivate");
        if (ExitFromHandler) std::exit(0);
        Close();
    }
    // Runs while the whole form is alive: its members may be used.
    void FormDestroy(System::TObject*) {
        if (FMenu->Items()->Count() == 1) Say("OnDestroy");
    }

    Menus::TPopupMenu* FMenu = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    ExitFromHandler = argc > 1 && std::strcmp(argv[1], "exit") == 0;
    Forms::Application->Initialize();
    TMainForm* Form = nullptr;
    Forms::Application->CreateForm(Form);
    Form->SetCaption("Events");
    Form->SetBounds(40, 40, 200, 120);
    Forms::Application->Run();
    return 0;
}
