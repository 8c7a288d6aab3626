// TApplication: the forms it owns, the message loop, minimizing every form at
// once, and help requests.
#include <algorithm>
#include <cstdio>

#include "classlib/Forms.h"

namespace Forms {

TOVREN_IMPLEMENT_CLASS_NOPROPS(TApplication)

// Never destroyed: forms may still be around when static objects go, and
// destroying them then would reach a window layer that is already gone.
TApplication* Application = new TApplication(nullptr);

TApplication::TApplication(Classes::TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    // The owned forms go first, while this object can still hear about them.
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    Windows::InitMainThread();
    // A program with no display to show its windows on fails here, at its
    // start, rather than at its first window.
    Windows::OpenDisplay();
    FTerminated = false;
}

void TApplication::Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == Classes::opRemove) {
        if (AComponent == FMainForm) FMainForm = nullptr;
        if (AComponent == FHelpWindow) FHelpWindow = nullptr;
    }
}

void TApplication::FormGone(TCustomForm* AForm) {
    if (AForm == FMainForm) FMainForm = nullptr;
    if (AForm == FHelpWindow) FHelpWindow = nullptr;
}

// ---- the message loop ------------------------------------------------------------

void TApplication::Terminate() {
    FTerminated = true;
    Windows::PostQuitMessage(0);
}

void TApplication::HandleMessage() {
    Windows::MSG Msg{};
    const Windows::BOOL Got = Windows::GetMessageA(&Msg, 0, 0, 0);
    if (Got == 0) {
        FTerminated = true;
        return;
    }
    if (Got < 0) throw SysUtils::EInvalidOperation("The message loop runs on the main thread only");
    Windows::TranslateMessage(&Msg);
    Windows::DispatchMessageA(&Msg);
}

void TApplication::ProcessMessages() {
    if (!Windows::ProcessMessages()) FTerminated = true;
}

void TApplication::ShowException(const std::exception& AError) {
    const auto* Own = dynamic_cast<const SysUtils::Exception*>(&AError);
    const std::string Class = Own != nullptr ? Own->ClassName() : std::string("Exception");
    std::fprintf(stderr, "%s: %s\n", Class.c_str(), AError.what());
    std::fflush(stderr);
}

void TApplication::Run() {
    if (FMainForm == nullptr) return;
    FMainForm->Show();
    // The loop goes on after an error a handler lets out; but an error that the
    // loop itself raises at every turn (a display that is gone) would never let
    // it end, so the same error many times in a row with nothing handled in
    // between ends it.
    constexpr int GiveUpAfter = 10;
    std::string LastError;
    int Repeats = 0;
    while (!FTerminated) {
        Windows::MSG Msg{};
        Windows::BOOL Got;
        try {
            Got = Windows::GetMessageA(&Msg, 0, 0, 0);
        } catch (const SysUtils::EDisplayError&) {
            // Nothing can be shown any more: the caller decides what happens
            // (uncaught, the program ends with the message and a failure status).
            FTerminated = true;
            throw;
        } catch (const std::exception& E) {
            if (E.what() == LastError) {
                if (++Repeats >= GiveUpAfter) {
                    FTerminated = true;
                    return;
                }
            } else {
                LastError = E.what();
                Repeats = 1;
                ShowException(E);
            }
            continue;
        }
        LastError.clear();
        Repeats = 0;
        if (Got == 0) {
            FTerminated = true;
            return;
        }
        if (Got < 0) throw SysUtils::EInvalidOperation("The message loop runs on the main thread only");
        try {
            Windows::TranslateMessage(&Msg);
            Windows::DispatchMessageA(&Msg);
        } catch (const SysUtils::EDisplayError&) {
            FTerminated = true;
            throw;
        } catch (const std::exception& E) {
            ShowException(E);
        }
    }
    // Terminate posted a quit message that the loop ended before reaching: it
    // is this loop's, and would end the next one to come along.
    try {
        Windows::MSG Quit{};
        Windows::PeekMessageA(&Quit, 0, Messages::WM_QUIT, Messages::WM_QUIT, Windows::PM_REMOVE);
    } catch (const std::exception& E) {
        ShowException(E);
    }
}

// ---- minimizing every form ---------------------------------------------------------

void TApplication::Minimize() {
    // A copy: minimizing runs handlers, which may make or destroy forms.
    const std::vector<TCustomForm*> Snapshot = Detail::LiveForms();
    for (TCustomForm* Form : Snapshot) {
        const auto& Live = Detail::LiveForms();
        if (std::find(Live.begin(), Live.end(), Form) == Live.end()) continue;
        if (Form->Parent() != nullptr || !Form->HandleAllocated() || !Form->Visible()) continue;
        const Windows::HWND Window = Form->Handle();
        if (!Windows::IsWindowVisible(Window) || Windows::IsIconic(Window)) continue;
        Form->FMinimizedByApplication = true;
        Windows::ShowWindow(Window, Windows::SW_MINIMIZE);
    }
}

void TApplication::Restore() {
    const std::vector<TCustomForm*> Snapshot = Detail::LiveForms();
    for (TCustomForm* Form : Snapshot) {
        const auto& Live = Detail::LiveForms();
        if (std::find(Live.begin(), Live.end(), Form) == Live.end()) continue;
        if (!Form->FMinimizedByApplication) continue;
        Form->FMinimizedByApplication = false;
        // Back to what the form says it is (normal or maximized).
        Form->ApplyWindowState();
    }
}

// ---- help -------------------------------------------------------------------------

bool TApplication::HelpContext(int AContext) {
    if (FHelpHook) return FHelpHook(FHelpFile, AContext);
    return ShowHelpWindow(AContext);
}

}  // namespace Forms
