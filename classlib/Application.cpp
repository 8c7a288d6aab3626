// TApplication: the forms it owns, the message loop, minimizing every form at
// once, and help requests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "classlib/Forms.h"

namespace Forms {

TOVREN_IMPLEMENT_CLASS_NOPROPS(TApplication)

// Never destroyed: forms may still be around when static objects go, and
// destroying them then would reach a window layer that is already gone.
TApplication* Application = new TApplication(nullptr);

TApplication::TApplication(Classes::TComponent* AOwner)
    : TComponent(AOwner), FIcon(std::make_unique<Graphics::TIcon>()) {
    FIcon->SetOnChange([](System::TObject*) {
        for (TCustomForm* Form : Detail::LiveForms()) Form->UpdateIcon();
    });
}

TApplication::~TApplication() {
    // The owned forms go first, while this object can still hear about them.
    try {
        DestroyComponents();
    } catch (const std::exception& E) {
        ShowException(E);
    }
    if (Application == this) Application = nullptr;
}

namespace {
// The program ends normally (main returned, or exit was called): the
// application's forms are destroyed, so that they get their OnHide and
// OnDestroy. Not from another thread (forms belong to the main one), and not
// when the display is gone (the program ends with that error; their windows
// cannot be reached). Static objects made after Initialize have gone by now:
// what destroying forms and menus uses is never destroyed.
void DestroyApplicationComponents() {
    if (Application == nullptr || !Windows::IsMainThread() || Windows::IsDisplayLost()) return;
    try {
        Application->BeforeDestruction();
        Application->DestroyComponents();
    } catch (const std::exception& E) {
        Application->ShowException(E);
    }
}
}  // namespace

void TApplication::Initialize() {
    Windows::InitMainThread();
    // A program with no display to show its windows on fails here, at its
    // start, rather than at its first window.
    Windows::OpenDisplay();
    FTerminated = false;
    // The executable's icon, when it has one: silently none otherwise (nor
    // when it cannot be read).
    if (FIcon->Empty() && Windows::FindResourceA(0, "MAINICON", Windows::RT_GROUP_ICON) != 0) {
        try {
            FIcon->LoadFromResourceName(0, "MAINICON");
        } catch (const SysUtils::Exception&) {
        }
    }
    // Registered once the display is open, so that what opening it made
    // outlives the handler.
    static const bool AtExit = std::atexit(DestroyApplicationComponents) == 0;
    (void)AtExit;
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

// ---- idle ---------------------------------------------------------------------------

bool TApplication::MessageWaiting() {
    // The same look GetMessageA takes (requests from other threads run, display
    // events, posted messages, paints, due timers), leaving the message queued.
    Windows::MSG Msg{};
    return Windows::PeekMessageA(&Msg, 0, 0, 0, Windows::PM_NOREMOVE) != 0;
}

void TApplication::Idle() {
    for (;;) {
        // A copy: the handler may replace itself.
        const TIdleEvent Handler = FOnIdle;
        if (!Handler) return;
        bool Done = true;
        try {
            Handler(this, Done);
        } catch (const SysUtils::EDisplayError&) {
            throw;
        } catch (const std::exception& E) {
            ShowException(E);
            Done = true;
        }
        if (Done || FTerminated || MessageWaiting()) return;
    }
}

// ---- the message loop ------------------------------------------------------------

void TApplication::Terminate() {
    FTerminated = true;
    Windows::PostQuitMessage(0);
}

void TApplication::HandleMessage() {
    if (FOnIdle && !MessageWaiting() && Windows::IsMainThread()) Idle();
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
    // Its OnShow (or OnCreate) failing is reported as the loop reports a
    // handler's error; the form shows all the same.
    try {
        FMainForm->Show();
    } catch (const SysUtils::EDisplayError&) {
        FTerminated = true;
        throw;
    } catch (const std::exception& E) {
        ShowException(E);
    }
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
            // Idle once each time the queue has run empty, then wait.
            if (FOnIdle && !MessageWaiting() && Windows::IsMainThread()) {
                Idle();
                if (FTerminated) break;
            }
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
