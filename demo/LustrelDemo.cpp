// LustrelDemo: the components at work on one borderless form (Unit1.h).
//
//   LustrelDemo [--exit-after-first-frame]
//
// Shows the form on the X display (DISPLAY) and runs until the form closes.
#include <cstdio>
#include <cstring>
#include <string>

#include "Unit1.h"

namespace {

const char Usage[] =
    "usage: LustrelDemo [--exit-after-first-frame]\n"
    "  Shows the demonstration form on the X display named by DISPLAY and runs\n"
    "  until it closes (its close button, a double click on its system-menu\n"
    "  button, or Close in its control menu).\n"
    "  --exit-after-first-frame  exit (status 0) as soon as the form's first frame\n"
    "                            is on the display, for start-up measurements\n"
    "  --help                    show this text\n";

}  // namespace

int main(int argc, char** argv) {
    bool ExitAfterFirstFrame = false;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[I], "--exit-after-first-frame") == 0) {
            ExitAfterFirstFrame = true;
            continue;
        }
        std::fprintf(stderr, "LustrelDemo: unknown option '%s'\n%s", argv[I], Usage);
        return 2;
    }
    try {
        Forms::Application->Initialize();
        Forms::Application->SetHelpFile(DemoHelpFile);
        Forms::Application->CreateForm(Form1);
        if (ExitAfterFirstFrame) {
            // Idle (nothing left to paint) after a frame that the display put
            // on the screen: the form's whole first picture has gone out. The
            // flush waits until the display has drawn it.
            Forms::Application->SetOnIdle([](System::TObject*, bool&) {
                if (Form1 == nullptr || Windows::GetWindowFramesShown(Form1->Handle()) == 0) return;
                Windows::GdiFlush();
                Forms::Application->Terminate();
            });
        }
        Forms::Application->Run();
        return 0;
    } catch (const SysUtils::Exception& E) {
        std::fprintf(stderr, "%s: %s\n", E.ClassName().c_str(), E.Message().c_str());
        return 1;
    }
}
