// Forms: form files in and out (controls of both kinds, a font, the client
// size), from text and from a resource, border styles as the display sees
// them, and closing.
#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

namespace Headless = Windows::Headless;

// In the writer's own order, so reading and writing again gives the same text.
const char* const RoundTripText =
    "object Form1: TProbeForm\n"
    "  Left = 250\n"
    "  Top = 120\n"
    "  Color = clWhite\n"
    "  BorderStyle = bsNone\n"
    "  Caption = 'Round trip'\n"
    "  ClientHeight = 150\n"
    "  ClientWidth = 200\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = [fsBold, fsItalic]\n"
    "  PixelsPerInch = 96\n"
    "  TextHeight = 13\n"
    "  object Bevel1: TBevel\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Width = 100\n"
    "    Height = 2\n"
    "    Shape = bsTopLine\n"
    "  end\n"
    "  object Probe1: TProbeControl\n"
    "    Left = 20\n"
    "    Top = 30\n"
    "    Width = 40\n"
    "    Height = 25\n"
    "    Enabled = False\n"
    "    HelpContext = 12\n"
    "    Hint = 'Press me'\n"
    "    Marker = 7\n"
    "  end\n"
    "  object Helper1: TComponent\n"
    "  end\n"
    "end\n";

using FormTest = ControlsFixture;

TEST_F(FormTest, AFormFileReadsAndWritesBackTheSame) {
    std::unique_ptr<Forms::TCustomForm> Read(Forms::TCustomForm::CreateFromText(RoundTripText, nullptr));
    // The text names the class, so the reader must build a TProbeForm and not a plain form. The
    // cast gives null if it did not.
    auto* F = dynamic_cast<TProbeForm*>(Read.get());
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Name(), "Form1");
    EXPECT_EQ(F->Left(), 250);
    EXPECT_EQ(F->ClientWidth(), 200);
    // The text gives only ClientHeight = 150. With bsNone there is no frame to add, so the full
    // height is the same.
    EXPECT_EQ(F->Height(), 150);
    EXPECT_EQ(F->BorderStyle(), Forms::bsNone);
    EXPECT_EQ(F->Caption(), "Round trip");
    EXPECT_EQ(F->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(F->Font()->Style(), (Graphics::TFontStyles{Graphics::fsBold, Graphics::fsItalic}));
    ASSERT_NE(F->Bevel1, nullptr);
    ASSERT_NE(F->Probe1, nullptr);
    EXPECT_EQ(F->Bevel1->Parent(), F);
    EXPECT_EQ(F->Bevel1->Shape(), ExtCtrls::bsTopLine);
    EXPECT_EQ(F->Probe1->Parent(), F);
    // Parent and owner are separate links: the parent places the control on the form, the owner
    // frees it. Reading must set both.
    EXPECT_EQ(F->Probe1->Owner(), F);
    EXPECT_FALSE(F->Probe1->Enabled());
    EXPECT_EQ(F->Probe1->HelpContext(), 12);
    EXPECT_EQ(F->Probe1->Marker(), 7);
    // The text has no Visible line, so reading leaves the form hidden, and reading sizes, fonts
    // and children must not create a window either.
    EXPECT_FALSE(F->Visible());
    EXPECT_FALSE(F->HandleAllocated()) << "nothing asked for a window yet";

    // Compared before Show, while the form is still just as it was read. Helper1 is a plain
    // component and not a control, and it has to survive the trip too.
    EXPECT_EQ(Classes::WriteComponentText(F), RoundTripText);

    // Shown, it is what the file says: borderless at (250, 120), 200 x 150, with its bevel.
    F->Show();
    Windows::ProcessMessages();
    const Headless::TWindowInfo Info = Headless::WindowInfo(F->Handle());
    EXPECT_TRUE(Info.Visible);
    EXPECT_TRUE(Info.Borderless);
    EXPECT_FALSE(Info.Popup);
    EXPECT_EQ(Info.Left, 250);
    EXPECT_EQ(Info.Width, 200);
    EXPECT_EQ(Info.Height, 150);
    EXPECT_EQ(Info.Title, "Round trip");
    EXPECT_TRUE(F->Probe1->HandleAllocated());
    // Enabled was set to False before the control had a window, so the state has to be carried
    // over when the window is made.
    EXPECT_FALSE(Windows::IsWindowEnabled(F->Probe1->Handle()));
    // The bevel starts at 8,8, is 100 wide and 2 high, and draws only its top line. Row 8
    // therefore has the shadow colour, while row 10 is the first below the bevel and shows the
    // form.
    EXPECT_EQ(Headless::ReadPixel(F->Handle(), 50, 8), Rgb(Graphics::clBtnShadow));
    EXPECT_EQ(Headless::ReadPixel(F->Handle(), 50, 10), Rgb(Graphics::clWhite));
}

// Visible stands first in the text, ahead of the width and the child. Showing the form at that
// point would give a window without them, so the showing has to wait for the end of the reading.
TEST_F(FormTest, AFormReadVisibleShowsOnceItIsComplete) {
    std::unique_ptr<Forms::TCustomForm> F(Forms::TCustomForm::CreateFromText(
        "object Form2: TProbeForm\n"
        "  Visible = True\n"
        "  OldCreateOrder = False\n"
        "  ClientWidth = 90\n"
        "  object Probe1: TProbeControl\n"
        "    Width = 10\n"
        "  end\n"
        "end\n",
        nullptr));
    ASSERT_TRUE(F->HandleAllocated());
    EXPECT_TRUE(Headless::WindowInfo(F->Handle()).Visible);
    // The text sets no border style, so the form keeps the sizeable default. The display still
    // reports 90, the client width, without the frame.
    EXPECT_EQ(Headless::WindowInfo(F->Handle()).Width, 90);
    EXPECT_TRUE(static_cast<TProbeForm*>(F.get())->Probe1->HandleAllocated());

    // TProbeControl is a registered class, so the name is known, but it is not a form and cannot
    // be the root of a form file.
    EXPECT_THROW(Forms::TCustomForm::CreateFromText("object Probe9: TProbeControl\nend\n", nullptr),
                 SysUtils::EInvalidOperation);
}

TEST_F(FormTest, AFormReadsItsFileFromAResourceNamedAfterItsClass) {
    TResourceForm F(nullptr);
    ASSERT_TRUE(F.ReadFormResource());
    EXPECT_EQ(F.Name(), "ResourceForm1");
    EXPECT_EQ(F.Top(), 40);
    EXPECT_EQ(F.ClientHeight(), 90);
    EXPECT_EQ(F.Caption(), "From a resource");
    // TResourceForm has no Bevel1 member to be filled, so the bevel is reached through the form's
    // list of controls.
    ASSERT_EQ(F.ControlCount(), 1);
    EXPECT_EQ(F.Controls(0)->Name(), "Bevel1");

    TProbeForm Other(nullptr);
    // A class without a resource of its own gets false and no exception, so a caller can go on
    // with an empty form.
    EXPECT_FALSE(Other.ReadFormResource());
}

TEST_F(FormTest, BorderStylesReachTheDisplay) {
    // Kept from before the style changes, so the later comparison can tell a restyled window from
    // a new one.
    const Windows::HWND Window = Form->Handle();
    EXPECT_TRUE(Headless::WindowInfo(Window).Borderless);
    EXPECT_FALSE(Headless::WindowInfo(Window).Popup);
    EXPECT_EQ(Headless::WindowInfo(Window).Width, 200);
    Form->SetBorderStyle(Forms::bsSingle);
    EXPECT_FALSE(Headless::WindowInfo(Window).Borderless);
    EXPECT_EQ(Form->Handle(), Window) << "restyled, not made again";
    Form->SetBorderStyle(Forms::bsNone);
    EXPECT_TRUE(Headless::WindowInfo(Window).Borderless);

    Forms::TForm Plain(nullptr);
    EXPECT_EQ(Plain.BorderStyle(), Forms::bsSizeable);
    EXPECT_EQ(Plain.Color(), Graphics::clBtnFace);
    Plain.Show();
    EXPECT_FALSE(Headless::WindowInfo(Plain.Handle()).Borderless);
    // No bounds were set on this form, so 320 is the width a new form starts with.
    EXPECT_EQ(Headless::WindowInfo(Plain.Handle()).Width, 320);

    struct TCase {
        Forms::TFormBorderStyle Style;
        // Has lists bits that must all be set, HasNot bits that must all be clear. Ex is the exact
        // extended style, so one extra bit there fails the case.
        Windows::DWORD Has, HasNot, Ex;
    };
    using namespace Windows;
    // For bsNone the Has mask is 0 and its check passes whatever the style is, so HasNot does the
    // work there. WS_CAPTION is made of two bits, which is why the masked value is compared with
    // the whole mask and not just with zero.
    for (const TCase& C : {TCase{Forms::bsNone, 0, WS_CAPTION | WS_THICKFRAME | WS_POPUP, 0},
                           TCase{Forms::bsSingle, WS_CAPTION, WS_THICKFRAME, 0},
                           TCase{Forms::bsSizeable, WS_CAPTION | WS_THICKFRAME, 0, 0},
                           TCase{Forms::bsDialog, WS_CAPTION, WS_THICKFRAME | WS_MINIMIZEBOX, 0},
                           TCase{Forms::bsToolWindow, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
                           TCase{Forms::bsSizeToolWin, WS_CAPTION | WS_THICKFRAME, 0, WS_EX_TOOLWINDOW}}) {
        DWORD Style = 0, Ex = 0;
        Forms::BorderStyleToWindowStyle(C.Style, Style, Ex);
        EXPECT_EQ(Style & C.Has, C.Has) << C.Style;
        EXPECT_EQ(Style & C.HasNot, 0u) << C.Style;
        EXPECT_EQ(Ex, C.Ex) << C.Style;
    }
}

TEST_F(FormTest, ClosingHidesTheForm) {
    // The request goes through the message loop like a user's close, so the result is looked at
    // only after ProcessMessages.
    Headless::RequestClose(Form->Handle());
    Windows::ProcessMessages();
    EXPECT_FALSE(Form->Visible());
    // Closing hides the form but destroys neither the object nor its window, so Form stays valid
    // until TearDown frees it.
    EXPECT_TRUE(Form->HandleAllocated());
    EXPECT_FALSE(Headless::WindowInfo(Form->Handle()).Visible);
}

}  // namespace
}  // namespace ControlsTest
