// How large a control may be: form files and code that ask for more than a
// back buffer can sensibly hold get an error naming the control and the
// property, before anything is allocated; negative sizes count as 0.
#include <climits>

#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

using SizeTest = ControlsFixture;
using Controls::MaxControlSide;

// Asks for sizes and positions at and past their limits, once through form text and once through
// the setters. Form text goes through CreateFromText and fails with EReadError, while the setters
// throw ERangeError and leave the control as it was. Three limits are tried: the length of a side,
// width times height, and the range of Left and Top. Negative sizes raise nothing and become 0.
struct TooLargeCase {
    // The text is pasted into the object as it stands, so it brings its own line breaks and
    // indent: two spaces for the form, four for the child.
    const char* Properties;  // of the form, or of its child with AChild
    bool AChild;
    const char* Names;  // what the message names
    const char* Why;
};

class TooLargeInAFormFile : public ControlsFixture, public ::testing::WithParamInterface<TooLargeCase> {};

TEST_P(TooLargeInAFormFile, IsRefusedWhileReading) {
    const TooLargeCase& C = GetParam();
    std::string Text = "object Big1: TProbeForm\n";
    if (C.AChild) Text += "  object Probe1: TProbeControl\n";
    Text += C.Properties;
    if (C.AChild) Text += "  end\n";
    Text += "end\n";
    try {
        // If the text is accepted after all, the form is freed before FAIL reports it.
        delete Forms::TCustomForm::CreateFromText(Text, nullptr);
        FAIL() << "read " << C.Properties;
    } catch (const Classes::EReadError& E) {
        EXPECT_NE(E.Message().find(C.Names), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find(C.Why), std::string::npos) << E.Message();
    }
}

// 16000 x 16000 keeps to 16384 on each side but makes 256,000,000 pixels, so it is refused for its
// area, and under Height because that property completes the product. Width = 20000 is already too
// long by itself and is named before Height matters. Top = 32768 is one past the end of its range.
INSTANTIATE_TEST_SUITE_P(
    Table, TooLargeInAFormFile,
    ::testing::Values(
        TooLargeCase{"  ClientWidth = 2147483647\n", false, "Big1.ClientWidth", "at most 16384 pixels on a side"},
        TooLargeCase{"  ClientHeight = 2147483647\n  BorderStyle = bsSingle\n", false, "Big1.ClientHeight",
                     "16384"},
        TooLargeCase{"  Width = 20000\n  Height = 20000\n", false, "Big1.Width", "20000 pixels wide"},
        TooLargeCase{"  Width = 16000\n  Height = 16000\n", false, "Big1.Height", "16000 x 16000"},
        TooLargeCase{"    Height = 99999\n", true, "Probe1.Height", "99999 pixels high"},
        TooLargeCase{"    Left = -2147483648\n", true, "Probe1.Left", "Left = -2147483648"},
        TooLargeCase{"    Left = 2147483647\n    Width = 100\n", true, "Probe1.Left", "between -32768 and 32767"},
        TooLargeCase{"    Top = 32768\n", true, "Probe1.Top", "Top = 32768"},
        TooLargeCase{"  Left = -40000\n", false, "Big1.Left", "Left = -40000"}));

TEST_F(SizeTest, CodeThatAsksTooMuchChangesNothing) {
    const int Width = Form->Width(), Height = Form->Height();
    EXPECT_THROW(Form->SetClientWidth(INT_MAX), SysUtils::ERangeError);
    // Each side is within its limit, but 9000 x 9000 is 81,000,000 pixels and too many in all. The
    // 8192 x 8192 accepted further down is 67,108,864.
    EXPECT_THROW(Form->SetBounds(0, 0, 9000, 9000), SysUtils::ERangeError);
    EXPECT_THROW(Form->SetHeight(MaxControlSide + 1), SysUtils::ERangeError);
    EXPECT_EQ(Form->Width(), Width);
    EXPECT_EQ(Form->Height(), Height);
    auto* Probe = new TProbeControl(Form.get());
    Probe->SetParent(Form.get());
    try {
        // This control was given no name, so the message has to identify it by its class.
        Probe->SetWidth(1 << 20);
        FAIL();
    } catch (const SysUtils::ERangeError& E) {
        EXPECT_NE(E.Message().find("TProbeControl"), std::string::npos) << E.Message();
    }
    // The largest allowed, on a side and in all.
    Probe->SetBounds(0, 0, MaxControlSide, 10);
    EXPECT_EQ(Probe->Width(), MaxControlSide);
    Probe->SetBounds(0, 0, 8192, 8192);
    EXPECT_EQ(Probe->Height(), 8192);
}

// Places at the ends of int, on a windowed control, one without a window and a
// form, shown: refused before anything is moved or invalidated; the ends of the
// range itself are kept and shown.
TEST_F(SizeTest, PlacesOutOfRangeAreRefusedAndTheEndsKept) {
    auto* Windowed = new TProbeControl(Form.get());
    Windowed->SetName("Windowed1");
    Windowed->SetParent(Form.get());
    auto* Graphic = new TProbeGraphic(Form.get());
    Graphic->SetParent(Form.get());
    Form->Show();
    Windows::ProcessMessages();
    // The casts give the three pointers one type, which a braced list in a range for needs.
    for (Controls::TControl* C : {static_cast<Controls::TControl*>(Windowed), static_cast<Controls::TControl*>(Graphic),
                                  static_cast<Controls::TControl*>(Form.get())}) {
        SCOPED_TRACE(C->ClassName());
        const Windows::RECT Before = C->BoundsRect();
        EXPECT_THROW(C->SetLeft(INT_MIN), SysUtils::ERangeError);
        EXPECT_THROW(C->SetTop(INT_MAX), SysUtils::ERangeError);
        EXPECT_THROW(C->SetBounds(Controls::MaxControlPosition + 1, 0, 100, 100), SysUtils::ERangeError);
        EXPECT_EQ(C->Left(), Before.left);
        EXPECT_EQ(C->Top(), Before.top);
        for (const Windows::POINT P : {Windows::POINT{Controls::MinControlPosition, Controls::MinControlPosition},
                                       Windows::POINT{Controls::MaxControlPosition, Controls::MaxControlPosition}}) {
            // The range binds Left and Top, not the far edges: at 32767 a width of 100 puts the
            // right edge at 32867 and is still accepted.
            C->SetBounds(P.x, P.y, 100, 100);
            C->Invalidate();
            // Handles the pending messages while the control sits at the end of the range, so
            // trouble with such coordinates surfaces in this pass.
            Windows::ProcessMessages();
            EXPECT_EQ(C->Left(), P.x);
            EXPECT_EQ(C->Top(), P.y);
        }
        // Before is a copy taken ahead of the moves, so each control goes back to its place before
        // the next one is tried.
        C->SetBoundsRect(Before);
    }
    try {
        Windowed->SetLeft(INT_MIN);
        FAIL();
    } catch (const SysUtils::ERangeError& E) {
        EXPECT_NE(E.Message().find("TProbeControl 'Windowed1' cannot have Left = -2147483648"), std::string::npos)
            << E.Message();
    }
}

TEST_F(SizeTest, NegativeSizesCountAsZeroEverywhere) {
    auto* Probe = new TProbeControl(Form.get());
    Probe->SetParent(Form.get());
    Probe->SetBounds(5, 5, -10, -1);
    EXPECT_EQ(Probe->Width(), 0);
    EXPECT_EQ(Probe->Height(), 0);
    // The client setters clamp too, and the outer Width and Height read back as 0. INT_MIN is the
    // harder case, since its negation does not fit an int.
    Form->SetClientWidth(INT_MIN);
    Form->SetClientHeight(-3);
    EXPECT_EQ(Form->Width(), 0);
    EXPECT_EQ(Form->Height(), 0);
    std::unique_ptr<Forms::TCustomForm> Read(Forms::TCustomForm::CreateFromText(
        "object Small1: TProbeForm\n  ClientWidth = -2147483648\n  Height = -4\nend\n", nullptr));
    EXPECT_EQ(Read->Width(), 0);
    EXPECT_EQ(Read->Height(), 0);
    // A form of no size can still be shown and must have a real window afterwards.
    Read->Show();
    Windows::ProcessMessages();
    EXPECT_TRUE(Windows::Headless::WindowInfo(Read->Handle()).Exists);
}

}  // namespace
}  // namespace ControlsTest
