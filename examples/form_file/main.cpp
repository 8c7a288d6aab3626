// A skinned window read from a form file (TMainForm.dfm, compiled into the
// program as a resource): the program's code names none of the classes the
// file names (TBevel, TMorphBitButton, TControlMenu, TPopupMenu); the class
// library finds them by name.
//
//   form_file [SECONDS]   closes itself after SECONDS when given
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"

namespace {

// The form's class: its form file is the resource named after it ("TMAINFORM").
class TMainForm : public Forms::TForm {
    TOVREN_CLASS(TMainForm, Forms::TForm)
public:
    explicit TMainForm(Classes::TComponent* AOwner) : TForm(AOwner) {
        if (!ReadFormResource()) throw Classes::EResNotFound("Resource TMAINFORM not found");
    }
};
TOVREN_IMPLEMENT_CLASS_NOPROPS(TMainForm)

}  // namespace

int main(int argc, char** argv) {
    try {
        Forms::Application->Initialize();
        TMainForm* MainForm = nullptr;
        Forms::Application->CreateForm(MainForm);
        if (argc > 1) {
            auto* Closer = new ExtCtrls::TTimer(MainForm);
            Closer->SetInterval(static_cast<unsigned>(std::atof(argv[1]) * 1000));
            Closer->SetOnTimer([MainForm](System::TObject*) { MainForm->Close(); });
        }
        Forms::Application->Run();
        return 0;
    } catch (const SysUtils::Exception& E) {
        std::fprintf(stderr, "%s: %s\n", E.ClassName().c_str(), E.Message().c_str());
        return 1;
    }
}
