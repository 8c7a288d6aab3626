// The demonstration form as the program reads it from its form resource: the
// form's settings, its components with their places and references, the glyph
// blocks, what the buttons show, and what the user's actions do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "HeadlessTest.h"
#include "Unit1.h"
#include "platform/windows.h"
#include "platform/backends/headless/headless.h"

namespace {

namespace Headless = Windows::Headless;
using MorphBitButton::TMorphBitButton;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, so callers that index into the result need the file to be there.
std::vector<uint8_t> ReadFile(const std::string& APath) {
    std::ifstream In(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// A pixel of a 75 x 18 24-bit strip file (bottom-up rows of 228 bytes) as 0x00RRGGBB.
uint32_t StripPixel(const std::vector<uint8_t>& AFile, int X, int Y) {
    // A row has 75 * 3 = 225 bytes of pixels, padded to 228, after 54 bytes of headers. Pixel 0,0
    // is in the last row stored: 54 + 17 * 228 = 3930. Pixel 24,17 is in the first: 54 + 24 * 3 =
    // 126. The three bytes are blue, green, red. Nothing checks the range, so the whole file must
    // have been read.
    const size_t At = 54 + size_t(17 - Y) * 228 + size_t(X) * 3;
    return uint32_t(AFile[At + 2]) << 16 | uint32_t(AFile[At + 1]) << 8 | AFile[At];
}

// A control's place, as a tuple gtest can compare and print.
std::tuple<int, int, int, int> Place(const Controls::TControl* AControl) {
    return {AControl->Left(), AControl->Top(), AControl->Width(), AControl->Height()};
}

// The top byte is masked off so that the value can be compared with one from StripPixel.
uint32_t SnapshotRgb(const Headless::TSnapshot& AShot, int X, int Y) { return AShot.At(X, Y) & 0xFFFFFF; }

// Runs the real form under the headless platform. SetUp creates it through the application, as a
// program would, and leaves it shown with its messages processed. The tests and the static helpers
// reach it through the global Form1, which is valid from SetUp to TearDown.
class DemoFixture : public THeadlessTest {
protected:
    void SetUp() override {
        THeadlessTest::SetUp();
        Forms::Application->Initialize();
        Forms::Application->SetHelpFile(DemoHelpFile);
        // The hook records the requests in Help for the tests to look at. It captures the fixture,
        // so TearDown has to remove it before the fixture goes.
        Forms::Application->SetHelpHook([this](const std::string& AFile, int AContext) {
            Help.push_back({AFile, AContext});
            return true;
        });
        Forms::Application->CreateForm(Form1);
        Form1->Show();
        Pump();
    }
    void TearDown() override {
        // A test may have installed a chooser that refers to its own local variables, which no
        // longer exist here. It goes first, before the form is torn down.
        Headless::SetMenuChooser(nullptr);
        Forms::Application->SetHelpHook(nullptr);
        // The application owns the form, so this deletes it. Form1 would dangle afterwards and is
        // therefore cleared by hand.
        Forms::Application->DestroyComponents();
        Form1 = nullptr;
        THeadlessTest::TearDown();
    }
    static void Pump() { Windows::ProcessMessages(); }
    // Every button at rest (no morph run going).
    static bool Settled() {
        // A run moves Percent between 0 and 100, so a value such as 40 means a button is still
        // changing. Both ends count as rest: a button under the mouse may stay at 100.
        for (TMorphBitButton* B : Buttons())
            if (B->Percent() != 0 && B->Percent() != 100) return false;
        return true;
    }
    static std::vector<TMorphBitButton*> Buttons() {
        return {Form1->MorphBitButton1, Form1->MorphBitButton2, Form1->MorphBitButton3, Form1->MorphBitButton4,
                Form1->MorphBitButton5, Form1->MorphBitButton6, Form1->MorphBitButton7};
    }
    // Takes client coordinates of the form. The move is pumped before the click so that the button
    // has noticed the mouse by the time it is pressed, and the second pump delivers the click
    // itself.
    void ClickAt(int X, int Y) {
        Headless::MoveMouseTo(Form1->Handle(), X, Y);
        Pump();
        Headless::Click();
        Pump();
    }

    struct THelpRequest {
        std::string File;
        int Context;
    };
    std::vector<THelpRequest> Help;
};

TEST_F(DemoFixture, TheFormHasItsSettings) {
    EXPECT_EQ(Form1->Name(), "Form1");
    EXPECT_EQ(Form1->Left(), 250);
    EXPECT_EQ(Form1->Top(), 144);
    EXPECT_EQ(Form1->ClientWidth(), 427);
    EXPECT_EQ(Form1->ClientHeight(), 276);
    EXPECT_EQ(Form1->BorderStyle(), Forms::bsNone);
    EXPECT_EQ(Form1->Caption(), "0");
    EXPECT_EQ(Form1->HelpContext(), 50);
    EXPECT_EQ(Form1->Font()->Color(), Graphics::clWindowText);
    EXPECT_EQ(Form1->Font()->Height(), -11);
    EXPECT_EQ(Form1->Font()->Name(), "MS Sans Serif");
    EXPECT_TRUE(Form1->Font()->Style().Empty());
    EXPECT_EQ(Form1->PixelsPerInch(), 96);
    EXPECT_EQ(Form1->TextHeight(), 13);
    EXPECT_EQ(Forms::Application->MainForm(), Form1);
    // The same settings are asked of the display side. Without a border the window is as large as
    // the client area, 427 x 276.
    const Headless::TWindowInfo Info = Headless::WindowInfo(Form1->Handle());
    EXPECT_EQ(Info.Title, "0");
    EXPECT_TRUE(Info.Borderless);
    EXPECT_EQ(Info.Width, 427);
    EXPECT_EQ(Info.Height, 276);
}

TEST_F(DemoFixture, TheComponentsComeInTheirOrderWithTheirPlaces) {
    struct Want {
        const char* Name;
        int Left, Top, Width, Height;
        MorphBitButton::TButtonKind Kind;
        bool Stretch;
    };
    // The rows follow the form resource, where MorphBitButton5 comes after 6 and 7; the name check
    // below depends on the same order.
    const std::vector<Want> ButtonsWanted = {
        {"MorphBitButton1", 396, 8, 25, 18, MorphBitButton::bkClose, false},
        {"MorphBitButton2", 340, 8, 25, 18, MorphBitButton::bkMinButton, false},
        {"MorphBitButton3", 368, 8, 25, 18, MorphBitButton::bkMaxButton, false},
        {"MorphBitButton4", 8, 8, 25, 18, MorphBitButton::bkSysMenu, false},
        {"MorphBitButton6", 324, 56, 69, 81, MorphBitButton::bkCustom, false},
        {"MorphBitButton7", 304, 208, 0, 0, MorphBitButton::bkCustom, false},
        {"MorphBitButton5", 168, 112, 77, 81, MorphBitButton::bkCustom, true},
    };
    std::vector<std::string> Names;
    for (int I = 0; I < Form1->ComponentCount(); ++I) Names.push_back(Form1->Components(I)->Name());
    // The bevel and the seven buttons come before the four components that have no place on the
    // form, 12 in all. That is why controls and components can be compared index by index below,
    // up to the number of controls.
    EXPECT_EQ(Names, (std::vector<std::string>{"Bevel1", "MorphBitButton1", "MorphBitButton2", "MorphBitButton3",
                                               "MorphBitButton4", "MorphBitButton6", "MorphBitButton7",
                                               "MorphBitButton5", "PopupMenu1", "N1", "AboutLustrelset1",
                                               "ControlMenu1"}));
    // Controls stack in creation order.
    for (int I = 0; I < Form1->ControlCount(); ++I) EXPECT_EQ(Form1->Controls(I), Form1->Components(I));

    ASSERT_NE(Form1->Bevel1, nullptr);
    EXPECT_EQ(Place(Form1->Bevel1), std::make_tuple(4, 4, 421, 269));
    EXPECT_EQ(Form1->Bevel1->Shape(), ExtCtrls::bsBox);
    EXPECT_EQ(Form1->Bevel1->Style(), ExtCtrls::bsLowered);
    for (const Want& W : ButtonsWanted) {
        SCOPED_TRACE(W.Name);
        // A missing component and one of the wrong class both end as null, and the assertion stops
        // the test before B is used.
        auto* B = dynamic_cast<TMorphBitButton*>(Form1->FindComponent(W.Name));
        ASSERT_NE(B, nullptr);
        EXPECT_EQ(Place(B), std::make_tuple(W.Left, W.Top, W.Width, W.Height));
        EXPECT_EQ(B->Kind(), W.Kind);
        EXPECT_EQ(B->Stretch(), W.Stretch);
        EXPECT_EQ(B->Color(), Graphics::clBlack);
        EXPECT_EQ(B->HAlign(), MorphBitButton::haCenter);
        EXPECT_EQ(B->VAlign(), MorphBitButton::vaCenter);
        EXPECT_EQ(B->Percent(), 0);
        EXPECT_EQ(B->Speed(), 6);
        EXPECT_TRUE(B->Enabled());
        EXPECT_FALSE(B->OnClick());
        // Loaded cut the strip into three frames: 25 x 18, or stretched to the button.
        ASSERT_NE(B->NormalFrame(), nullptr);
        // The strip is 75 wide, so a frame is 75 / 3 = 25. MorphBitButton7 is 0 x 0 but not
        // stretched, so its frames are 25 x 18 all the same; those of MorphBitButton5 are 77 x 81.
        for (frame::TFrame* F : {B->NormalFrame(), B->HighlightedFrame(), B->DisabledFrame()}) {
            EXPECT_EQ(F->Width(), W.Stretch ? W.Width : 25);
            EXPECT_EQ(F->Height(), W.Stretch ? W.Height : 18);
        }
    }
    // The resource refers to these objects by name. MorphBitButton4 comes before both menus in it,
    // so its reference can be resolved only after the later components have been read.
    EXPECT_EQ(Form1->MorphBitButton4->ControlMenu(), Form1->ControlMenu1);
    EXPECT_EQ(Form1->ControlMenu1->InputMenu(), Form1->PopupMenu1);
    ASSERT_EQ(Form1->PopupMenu1->Items()->Count(), 2);
    EXPECT_EQ(Form1->PopupMenu1->Items()->Items(0), Form1->N1);
    EXPECT_EQ(Form1->PopupMenu1->Items()->Items(1), Form1->AboutLustrelset1);
    EXPECT_EQ(Form1->N1->Caption(), "-");
    EXPECT_EQ(Form1->AboutLustrelset1->Caption(), "About Lustrel set");
    EXPECT_EQ(Form1->AboutLustrelset1->ShortCut(), 0);
    EXPECT_FALSE(Form1->AboutLustrelset1->OnClick());
    EXPECT_EQ(Form1->PopupMenu1->DesignLeft(), 72);
    EXPECT_EQ(Form1->PopupMenu1->DesignTop(), 216);
    EXPECT_EQ(Form1->ControlMenu1->DesignLeft(), 104);
    EXPECT_EQ(Form1->ControlMenu1->DesignTop(), 216);
}

// The strips as the form resource keeps them: each block is the file's size in
// four bytes and the bitmap file; MorphBitButton7's is the default glyph's file.
TEST_F(DemoFixture, TheGlyphBlocksHoldTheStripFiles) {
    const Windows::HRSRC Res = Windows::FindResourceA(0, "TFORM1", Windows::RT_RCDATA);
    ASSERT_NE(Res, 0u);
    // The length is passed explicitly because the resource is a block of bytes with a size, with
    // no promise of a closing zero.
    const std::string Text(static_cast<const char*>(Windows::LockResource(Res)), Windows::SizeofResource(0, Res));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Blocks;
    std::string Object;
    // Each newline found marks the start of the next line, so the very first line, which opens the
    // form itself, is passed over. After a final newline Line equals the size of the text, which
    // compare still accepts as an empty rest.
    for (size_t At = 0; (At = Text.find('\n', At)) != std::string::npos; ++At) {
        const size_t Line = At + 1;
        // The name lies between the nine characters of the prefix and the colon. For
        // MorphBitButton1 the colon is at Line + 24, which leaves 24 - 9 = 15 characters. Objects
        // nested deeper have a wider indent and do not match, so Object stays the last direct
        // child of the form.
        if (Text.compare(Line, 9, "  object ") == 0) Object = Text.substr(Line + 9, Text.find(':', Line) - Line - 9);
        if (Text.compare(Line, 18, "    Glyph.Data = {") != 0) continue;
        std::vector<uint8_t> Bytes;
        std::string Hex;
        // The block may run over several lines, so the digits are collected up to the closing
        // brace and the blanks and line ends between them dropped.
        for (size_t I = Line + 18; Text[I] != '}'; ++I)
            if (std::isxdigit(static_cast<unsigned char>(Text[I]))) Hex += Text[I];
        // Two digits make a byte: "4D" gives 77. The condition I + 1 < size keeps a lone last
        // digit from being read as a pair.
        for (size_t I = 0; I + 1 < Hex.size(); I += 2) Bytes.push_back(uint8_t(std::stoi(Hex.substr(I, 2), nullptr, 16)));
        Blocks.emplace_back(Object, Bytes);
    }
    const std::string Dir = TOVREN_DEMO_DIR;
    const std::vector<std::pair<std::string, std::string>> Want = {
        {"MorphBitButton1", Dir + "/CloseGlyph.bmp"},   {"MorphBitButton2", Dir + "/MinimizeGlyph.bmp"},
        {"MorphBitButton3", Dir + "/MaximizeGlyph.bmp"}, {"MorphBitButton4", Dir + "/DefaultGlyph.bmp"},
        {"MorphBitButton6", Dir + "/DefaultGlyph.bmp"},  {"MorphBitButton7", TOVREN_DEMOGLYPH_FILE},
        {"MorphBitButton5", Dir + "/DefaultGlyph.bmp"}};
    // The loop indexes both lists with I, so unequal lengths must stop the test here.
    ASSERT_EQ(Blocks.size(), Want.size());
    for (size_t I = 0; I < Want.size(); ++I) {
        SCOPED_TRACE(Want[I].first);
        EXPECT_EQ(Blocks[I].first, Want[I].first);
        const std::vector<uint8_t> File = ReadFile(Want[I].second);
        // The pixels take 18 * 228 = 4104 bytes, and with 54 bytes of headers that makes 4158. The
        // other strip files are two bytes longer, so the two kinds are told apart by size.
        const size_t Expected = Want[I].first == "MorphBitButton7" ? 4158 : 4160;
        EXPECT_EQ(File.size(), Expected);
        ASSERT_EQ(Blocks[I].second.size(), 4 + Expected);
        // The size is stored low byte first and fits in two bytes: for 4160 they are 64 and 16,
        // and 64 + 16 * 256 = 4160. The assertion above guarantees the bytes are there to read.
        EXPECT_EQ(Blocks[I].second[0] | Blocks[I].second[1] << 8, int(Expected));
        EXPECT_TRUE(std::equal(File.begin(), File.end(), Blocks[I].second.begin() + 4));
    }
    // The four default strips hold the same pixels: the default glyph's.
    const std::vector<uint8_t> Default = ReadFile(Dir + "/DefaultGlyph.bmp");
    const std::vector<uint8_t> Glyph = ReadFile(TOVREN_DEMOGLYPH_FILE);
    // The comparison starts behind the headers and covers the 4104 bytes of pixels. Whole files
    // could not match, their sizes being different.
    EXPECT_TRUE(std::equal(Glyph.begin() + 54, Glyph.begin() + 54 + 4104, Default.begin() + 54));
}

// MorphBitButton7 is there and ready, but shows nothing and never has the mouse.
TEST_F(DemoFixture, TheButtonOfNoSizeNeverShowsNorHasTheMouse) {
    TMorphBitButton* B = Form1->MorphBitButton7;
    EXPECT_FALSE(B->Glyph()->Empty());
    EXPECT_EQ(B->NormalFrame()->Width(), 25);
    // The pointer goes to the button's corner and then one pixel further, so the result does not
    // hang on how the edge is counted. A button of no size contains neither point.
    Headless::MoveMouseTo(Form1->Handle(), 304, 208);
    Pump();
    Headless::MoveMouseTo(Form1->Handle(), 305, 209);
    Pump();
    EXPECT_FALSE(B->MouseOver());
    EXPECT_EQ(B->Percent(), 0);
    // Where it sits the bevel's face shows.
    const Headless::TSnapshot Shot = Headless::Snapshot(Form1->Handle());
    // The point 300,200 lies inside the bevel and clear of the other buttons, so it gives the bare
    // face to compare with.
    EXPECT_EQ(SnapshotRgb(Shot, 304, 208), SnapshotRgb(Shot, 300, 200));
}

// MorphBitButton6 shows its images at their own size, centred in 69 x 81 on its
// black; MorphBitButton5 stretches them over 77 x 81.
TEST_F(DemoFixture, OneButtonCentresItsImageAndOneStretchesIt) {
    const std::vector<uint8_t> Glyph = ReadFile(TOVREN_DEMOGLYPH_FILE);
    // The mouse has not been over the buttons, so they show their normal frame, the first of the
    // three in the strip.
    const Headless::TSnapshot Shot = Headless::Snapshot(Form1->Handle());
    // Centred as the bottom-up frame places it: half the spare rows, rounded
    // down, below the image.
    const int X6 = 324, Y6 = 56, DX = 69 / 2 - 25 / 2, DY = 81 - (81 / 2 - 18 / 2) - 18;
    // DX is 34 - 12 = 22 and DY is 81 - (40 - 9) - 18 = 32, which leaves 32 rows above the image
    // and 31 below. Mismatches are counted, as a separate check for 69 * 81 pixels would flood the
    // output on failure.
    int Wrong = 0;
    for (int Y = 0; Y < 81; ++Y)
        for (int X = 0; X < 69; ++X) {
            const bool Inside = X >= DX && X < DX + 25 && Y >= DY && Y < DY + 18;
            // StripPixel is called for points inside the image alone, which keeps X - DX within 0
            // to 24, the first frame. Outside it the button's black is expected, which is 0.
            const uint32_t Want = Inside ? StripPixel(Glyph, X - DX, Y - DY) : 0;
            if (SnapshotRgb(Shot, X6 + X, Y6 + Y) != Want) ++Wrong;
        }
    EXPECT_EQ(Wrong, 0);
    // Stretched: the corners are the image's corners, and no black shows.
    const int X5 = 168, Y5 = 112;
    EXPECT_EQ(SnapshotRgb(Shot, X5, Y5), StripPixel(Glyph, 0, 0));
    // The last pixel of the 77 x 81 button is at 76,80 and must show the last pixel of the first
    // frame, 24,17.
    EXPECT_EQ(SnapshotRgb(Shot, X5 + 76, Y5 + 80), StripPixel(Glyph, 24, 17));
    // Each comparison adds 1 for a black pixel. The button's colour is black, so any part the
    // stretched image failed to cover would be counted.
    int Black = 0;
    for (int Y = 0; Y < 81; ++Y)
        for (int X = 0; X < 77; ++X) Black += SnapshotRgb(Shot, X5 + X, Y5 + Y) == 0;
    EXPECT_EQ(Black, 0);
}

// Maximized, every control keeps its place; Restore is offered only then, and
// brings the form back.
TEST_F(DemoFixture, MaximizedEveryControlKeepsItsPlaceAndRestoreBringsItBack) {
    std::vector<std::tuple<int, int, int, int>> Before;
    for (int I = 0; I < Form1->ControlCount(); ++I) Before.push_back(Place(Form1->Controls(I)));
    // The output menu is fetched anew at each call, so the answer reflects the form's state at
    // that moment. Its first item is Restore.
    auto RestoreEnabled = [] { return Form1->ControlMenu1->GetOutputMenu()->Items()->Items(0)->Enabled(); };
    EXPECT_FALSE(RestoreEnabled());
    ClickAt(368 + 12, 8 + 9);  // the maximize button
    ASSERT_TRUE(Headless::PumpUntil([] { return Form1->WindowState() == Forms::wsMaximized; }));
    for (int I = 0; I < Form1->ControlCount(); ++I) EXPECT_EQ(Place(Form1->Controls(I)), Before[size_t(I)]);
    EXPECT_TRUE(RestoreEnabled());
    // Restore, chosen in the menu the system-menu button opens.
    Headless::SetMenuChooser([](const Windows::Headless::TMenuRequest& ARequest) {
        EXPECT_EQ(Windows::GetMenuText(ARequest.Menu, 0, Windows::MF_BYPOSITION), "&Restore");
        return Windows::GetMenuItemID(ARequest.Menu, 0);
    });
    ClickAt(8 + 12, 8 + 9);
    ASSERT_TRUE(Headless::PumpUntil([] { return Form1->WindowState() == Forms::wsNormal; }));
    EXPECT_EQ(Headless::WindowInfo(Form1->Handle()).Width, 427);
    EXPECT_FALSE(RestoreEnabled());
}

// "About Lustrel set" and clicks on the free buttons do nothing at all.
TEST_F(DemoFixture, TheAboutItemAndTheFreeButtonsDoNothing) {
    // Zero means that no menu was opened. The chooser overwrites it, so the assertion after the
    // click also proves that the menu really appeared.
    Windows::UINT About = 0;
    Headless::SetMenuChooser([&](const Windows::Headless::TMenuRequest& ARequest) {
        const int Count = Windows::GetMenuItemCount(ARequest.Menu);
        About = Windows::GetMenuItemID(ARequest.Menu, Count - 1);
        // The form's own items come last in the menu. The caption is followed by a tab with
        // nothing after it, as the item has no shortcut.
        EXPECT_EQ(Windows::GetMenuText(ARequest.Menu, Windows::UINT(Count - 1), Windows::MF_BYPOSITION),
                  "About Lustrel set\t");
        return About;
    });
    ClickAt(8 + 12, 8 + 9);
    ASSERT_NE(About, 0u);
    ClickAt(168 + 38, 112 + 40);  // MorphBitButton5
    ClickAt(324 + 34, 56 + 40);   // MorphBitButton6
    // The mouse leaves so that the button last under it can run back to rest. Waiting until all
    // are settled gives a late effect of the clicks time to show before the checks.
    Headless::LeavePointer();
    ASSERT_TRUE(Headless::PumpUntil(Settled));
    EXPECT_TRUE(Headless::WindowInfo(Form1->Handle()).Visible);
    EXPECT_EQ(Form1->WindowState(), Forms::wsNormal);
    EXPECT_FALSE(Forms::Application->Terminated());
    EXPECT_TRUE(Help.empty());
    EXPECT_EQ(Form1->ComponentCount(), 12);
}

TEST_F(DemoFixture, F1AsksForTopic50OfTheProgramsHelpFile) {
    // The point 100,150 is on no button, so the click has no action of its own, and the topic
    // asked for is the form's help context, 50.
    Headless::MoveMouseTo(Form1->Handle(), 100, 150);
    Headless::Click();
    Pump();
    Headless::Key(Windows::VK_F1);
    ASSERT_TRUE(Headless::PumpUntil([&] { return !Help.empty(); }));
    ASSERT_EQ(Help.size(), 1u);
    EXPECT_EQ(Help[0].File, DemoHelpFile);
    EXPECT_EQ(Help[0].Context, 50);
}

}  // namespace
