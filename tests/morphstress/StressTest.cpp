// Many buttons, a storm of enter and leave events, the loop running throughout:
// every button must come to rest where its last event sends it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "HeadlessTest.h"
#include "classlib/Forms.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "platform/backends/headless/headless.h"

namespace {

using MorphBitButton::TMorphBitButton;

using MorphStress = THeadlessTest;

TEST_F(MorphStress, FiftyButtonsSettleAsTheirLastEventSays) {
    constexpr int ButtonCount = 50, EventCount = 100000;
    auto Form = std::make_unique<Forms::TForm>(nullptr);
    Form->SetBorderStyle(Forms::bsNone);
    Form->SetBounds(0, 0, 10 * 30, 5 * 22);
    Form->Show();
    std::vector<TMorphBitButton*> Buttons;
    for (int I = 0; I < ButtonCount; ++I) {
        auto* B = new TMorphBitButton(Form.get());
        B->SetParent(Form.get());
        B->SetBounds((I % 10) * 30, (I / 10) * 22, 25, 18);
        Buttons.push_back(B);
    }
    Windows::ProcessMessages();

    // Events alternate per button, as the mouse makes them: enter, leave, enter...
    std::mt19937 Random(20261215);
    std::uniform_int_distribution<int> Pick(0, ButtonCount - 1), Batch(1, 400), Pause(0, 9);
    std::vector<bool> Over(ButtonCount, false);
    for (int Sent = 0; Sent < EventCount;) {
        for (int N = Batch(Random); N > 0 && Sent < EventCount; --N, ++Sent) {
            const int I = Pick(Random);
            Over[I] = !Over[I];
            Windows::PostMessageA(Buttons[I]->Handle(), Over[I] ? Messages::CM_MOUSEENTER : Messages::CM_MOUSELEAVE, 0,
                                  0);
        }
        Windows::ProcessMessages();
        // Now and then the loop waits a little, so that runs get under way.
        if (Pause(Random) == 0) Windows::Headless::PumpUntil([] { return false; }, 4);
    }

    const bool Settled = Windows::Headless::PumpUntil(
        [&] {
            for (int I = 0; I < ButtonCount; ++I)
                if (Buttons[I]->MorphThread()->Running() || Buttons[I]->Percent() != (Over[I] ? 100 : 0)) return false;
            return true;
        },
        120000);
    EXPECT_TRUE(Settled);
    for (int I = 0; I < ButtonCount; ++I) {
        EXPECT_EQ(Buttons[I]->MouseOver(), Over[I]) << "button " << I;
        EXPECT_EQ(Buttons[I]->Percent(), Over[I] ? 100 : 0) << "button " << I;
        EXPECT_EQ(Buttons[I]->MorphThread()->LastErrorClass(), "") << "button " << I;
    }
    // And the screen agrees with the frames.
    for (int I = 0; I < ButtonCount; ++I) {
        const frame::TFrame* Shown = Over[I] ? Buttons[I]->HighlightedFrame() : Buttons[I]->NormalFrame();
        const Windows::COLORREF C =
            Windows::Headless::ReadPixel(Form->Handle(), Buttons[I]->Left() + 12, Buttons[I]->Top() + 9);
        EXPECT_EQ(frame::ColorToPixel(C), Shown->GetPixel(12, 8)) << "button " << I;
    }
    Form.reset();
}

}  // namespace
