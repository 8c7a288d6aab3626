// Fuzzes TMorphBitButton while it morphs: on a form on the headless display,
// the input decoded as a short sequence of steps (an opcode byte, then its
// arguments): property writes (Color, Glyph from small fuzzed bitmaps, HAlign,
// VAlign, Stretch, Enabled, Percent, Speed, Kind, the bounds, Parent), the
// pointer entering, leaving and clicking (each enter or leave starts a run on
// the morph worker, which paints as it steps), the message loop, StopMorph and
// destruction, with up to three buttons. Then everything is freed.
//
// Checked beside the sanitizers: Percent stays in 0..100; after every rebuild
// the frames have the size the glyph, Stretch and the bounds give them.
//
// Time: a morph run takes 3 ms a step (up to 300 ms), so the loop is pumped for
// up to 4 ms at a time (a step or so) and the buttons stop their runs when freed;
// sequences end after 32 steps.
//
// Positions take any int (those past 16 bits raise ERangeError); widths and
// heights are kept to 1200 (negative ones too), so that a button's frames stay
// well under the fuzzer's per-allocation limit and each rebuild is quick.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "controlmenu/ControlMenu.h"
#include "fuzz_headless.h"
#include "fuzz_input.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/backends/headless/headless.h"
#include "platform/text/text_engine.h"
#include "platform/windows.h"

namespace {

using FuzzInput::TInput;
using MorphBitButton::TMorphBitButton;

void Check(bool ACondition, const char* AWhat) {
    if (ACondition) return;
    std::fprintf(stderr, "button_props_fuzz: %s\n", AWhat);
    std::abort();
}

constexpr int MaxSide = 1200;

int Position(TInput& AIn) { return AIn.Integer(); }
int Side(TInput& AIn) {
    const int32_t V = AIn.Integer();
    return V < 0 ? std::max(V, -MaxSide) : V % (MaxSide + 1);
}

Graphics::TColor Color(TInput& AIn) {
    static const Graphics::TColor Colors[] = {Graphics::clBlack, Graphics::clWhite,   Graphics::clBtnFace,
                                              Graphics::clNone,  Graphics::clDefault, Graphics::clSystemColor | 0xFF};
    const uint8_t Choice = AIn.Byte();
    if (Choice < 128) return Colors[Choice % (sizeof(Colors) / sizeof(Colors[0]))];
    return AIn.U32();
}

// A small bitmap: 0 to 47 x 0 to 23 pixels, in one of the pixel formats, its
// pixels from the input.
std::unique_ptr<Graphics::TBitmap> Glyph(TInput& AIn) {
    auto B = std::make_unique<Graphics::TBitmap>();
    static const Graphics::TPixelFormat Formats[] = {Graphics::pf24bit, Graphics::pf32bit, Graphics::pf8bit,
                                                     Graphics::pf1bit, Graphics::pfDevice};
    B->SetPixelFormat(Formats[AIn.Pick(5)]);
    const int W = int(AIn.Pick(48)), H = int(AIn.Pick(24));
    B->SetSize(W, H);
    const std::string Seed = AIn.String(16);
    if (!Seed.empty() && W > 0 && H > 0)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const size_t At = size_t(Y * W + X) * 3;
                B->Canvas()->SetPixels(
                    X, Y,
                    Windows::RGB(Windows::BYTE(Seed[At % Seed.size()]), Windows::BYTE(Seed[(At + 1) % Seed.size()]),
                                 Windows::BYTE(Seed[(At + 2) % Seed.size()] ^ X)));
            }
    return B;
}

class TSession {
public:
    explicit TSession(TInput& AIn) : FIn(AIn) {}
    ~TSession() {
        // Each button's run stops when it goes; the form frees what is left.
        delete FForm;
    }

    void Run() {
        FForm = new Forms::TForm(nullptr);
        FForm->SetBorderStyle(Forms::bsNone);
        FForm->SetBounds(100, 100, 200, 150);
        FForm->SetColor(Graphics::clWhite);
        FForm->Show();
        Windows::ProcessMessages();
        FMenu = new ControlMenu::TControlMenu(FForm);
        // The control menu a bkSysMenu click opens is dismissed at once.
        Windows::Headless::SetMenuChooser([](const Windows::Headless::TMenuRequest&) { return 0u; });
        NewButton();
        for (int Step = 0; Step < 32 && !FIn.Empty(); ++Step) {
            try {
                Call(FIn.Byte());
            } catch (const SysUtils::Exception&) {
                // A refused value (a bitmap the platform will not make, an
                // action without a form) is an answer, not a fault.
            }
            CheckButtons();
        }
    }

private:
    void NewButton() {
        if (FButtons.size() >= 3) return;
        auto* B = new TMorphBitButton(FForm);
        B->SetParent(FForm);
        B->SetBounds(10 + 40 * int(FButtons.size()), 10, 25, 18);
        FButtons.push_back(B);
    }

    TMorphBitButton* Pick() {
        if (FButtons.empty()) return nullptr;
        return FButtons[FIn.Pick(unsigned(FButtons.size()))];
    }

    // A short pump: the morph worker steps meanwhile, and ends of runs
    // (ChangeMorph on the main thread) are served.
    void Pump(int AMilliseconds) {
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds);
        Windows::Headless::PumpUntil([&] { return std::chrono::steady_clock::now() >= Until; }, AMilliseconds + 50);
    }

    void Call(uint8_t AOp) {
        TMorphBitButton* B = Pick();
        if (!B && AOp % 22 != 0) return;
        switch (AOp % 22) {
            case 0: NewButton(); break;
            case 1:
                B->SetColor(Color(FIn));
                CheckFrames(B);
                break;
            case 2: {
                const std::unique_ptr<Graphics::TBitmap> G = Glyph(FIn);
                B->SetGlyph(G.get());
                CheckFrames(B);
                break;
            }
            case 3:
                B->SetHAlign(MorphBitButton::THAlign(FIn.Pick(3)));
                CheckFrames(B);
                break;
            case 4:
                B->SetVAlign(MorphBitButton::TVAlign(FIn.Pick(3)));
                CheckFrames(B);
                break;
            case 5:
                B->SetStretch(FIn.Bit());
                CheckFrames(B);
                break;
            case 6: B->SetEnabled(FIn.Bit()); break;
            case 7: B->SetPercent(FIn.Integer()); break;
            case 8: B->SetSpeed(FIn.Integer()); break;
            case 9: {
                B->SetKind(MorphBitButton::TButtonKind(FIn.Pick(6)));
                B->SetControlMenu(FIn.Bit() ? FMenu : nullptr);
                break;
            }
            case 10: B->SetWidth(Side(FIn)); break;
            case 11: B->SetHeight(Side(FIn)); break;
            case 12: B->SetLeft(Position(FIn)); break;
            case 13: B->SetTop(Position(FIn)); break;
            case 14: {
                const int L = Position(FIn), T = Position(FIn), W = Side(FIn), H = Side(FIn);
                B->SetBounds(L, T, W, H);
                break;
            }
            case 15: {  // another parent: the form, another button, none
                const uint8_t To = FIn.Byte() % 4;
                if (To == 0) {
                    B->SetParent(FForm);
                } else if (To == 1) {
                    B->SetParent(nullptr);
                } else {
                    TMorphBitButton* Other = Pick();
                    if (Other != B) B->SetParent(Other);
                }
                break;
            }
            case 16: {  // the pointer onto a button, or off it (through the display)
                if (FIn.Bit() && B->Parent() != nullptr && B->HandleAllocated()) {
                    Windows::Headless::MoveMouseTo(B->Handle(), int(FIn.Pick(32)), int(FIn.Pick(32)));
                } else {
                    Windows::Headless::MoveMouse(int(FIn.Pick(400)), int(FIn.Pick(400)));
                }
                Windows::ProcessMessages();
                break;
            }
            case 17: {  // enter or leave as the control hears it
                B->Perform(FIn.Bit() ? Messages::CM_MOUSEENTER : Messages::CM_MOUSELEAVE, 0, 0);
                break;
            }
            case 18: {  // a click where the pointer is (the kind's caption action)
                if (FIn.Bit() && B->Parent() != nullptr && B->HandleAllocated())
                    Windows::Headless::MoveMouseTo(B->Handle(), 2, 2);
                Windows::Headless::Click(FIn.Bit() ? Windows::Headless::LeftButton : Windows::Headless::RightButton);
                Windows::ProcessMessages();
                break;
            }
            case 19: Pump(int(FIn.Pick(5))); break;
            case 20: {  // a button freed, maybe while it morphs
                if (FIn.Bit()) {
                    B->StopMorph();
                    break;
                }
                FButtons.erase(std::find(FButtons.begin(), FButtons.end(), B));
                delete B;
                break;
            }
            default: Windows::ProcessMessages(); break;
        }
    }

    void CheckButtons() {
        for (TMorphBitButton* B : FButtons) Check(B->Percent() >= 0 && B->Percent() <= 100, "Percent left 0..100");
    }
    // Right after a write that rebuilds (Color, Glyph, HAlign, VAlign, Stretch):
    // three frames of the size the glyph (a third of its width) or, stretched,
    // the bounds give.
    void CheckFrames(TMorphBitButton* AButton) {
        frame::TFrame* Frames[] = {AButton->NormalFrame(), AButton->HighlightedFrame(), AButton->DisabledFrame()};
        const int GW = AButton->Glyph()->Width(), GH = AButton->Glyph()->Height();
        const int W = AButton->Stretch() ? AButton->Width() : GW / 3, H = AButton->Stretch() ? AButton->Height() : GH;
        for (frame::TFrame* F : Frames)
            Check(F != nullptr && F->Width() == W && F->Height() == H, "the frames do not fit the glyph and bounds");
    }

    TInput& FIn;
    Forms::TForm* FForm = nullptr;
    ControlMenu::TControlMenu* FMenu = nullptr;
    std::vector<TMorphBitButton*> FButtons;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    return FuzzInput::RunOnHeadless<TSession>(AData, ASize);
}
