// A program written the way an application writer writes one, with nothing
// special for failures: tests run it to see what such a program does when it
// has no display, loses it, or has its window destroyed by someone else.
//   tovren_plain_program [TITLE]
#include "classlib/Forms.h"

int main(int argc, char** argv) {
    Forms::Application->Initialize();
    Forms::TForm* Form = nullptr;
    Forms::Application->CreateForm(Form);
    Form->SetCaption(argc > 1 ? argv[1] : "Plain program");
    Form->SetBounds(40, 40, 200, 120);
    Forms::Application->Run();
    return 0;
}
