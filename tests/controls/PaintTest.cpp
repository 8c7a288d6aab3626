// Painting: forms fill their colour, custom controls paint into the form's
// buffer at their place and nowhere else (from the main thread or a worker),
// graphic controls paint onto their parent, bevels draw their lines, and a
// canvas without a parent window says so.
#include <atomic>
#include <mutex>
#include <thread>

#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

using Graphics::TColor;
using Windows::COLORREF;
using Windows::RGB;

using Paint = ControlsFixture;

TEST_F(Paint, AFormShowsItsColour) {
    EXPECT_EQ(Shown(0, 0), Rgb(FormColor));
    EXPECT_EQ(Shown(199, 149), Rgb(FormColor));
    Form->SetColor(Graphics::clBtnFace);
    EXPECT_EQ(Shown(100, 75), Rgb(Graphics::clBtnFace));
}

TEST_F(Paint, ACustomControlPaintsAtItsPlaceClippedToItselfAndItsParents) {
    auto* Probe = Add<TProbeControl>(20, 30, 50, 40);
    Probe->PaintColor = Graphics::clRed;
    auto* Panel = Add<TProbeControl>(100, 20, 60, 60);
    Panel->PaintColor = Graphics::clBlue;
    // Sticks out of the panel to the right and below.
    auto* Inner = Add<TProbeControl>(40, 40, 50, 50, Panel);
    Inner->PaintColor = Graphics::clLime;

    const COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Lime = RGB(0, 255, 0), White = Rgb(FormColor);
    EXPECT_EQ(Shown(20, 30), Red);
    EXPECT_EQ(Shown(69, 69), Red);
    for (auto [X, Y] : {std::pair{19, 30}, {70, 30}, {20, 29}, {20, 70}, {69, 70}}) EXPECT_EQ(Shown(X, Y), White) << X << "," << Y;
    EXPECT_EQ(Shown(100, 20), Blue);
    EXPECT_EQ(Shown(145, 65), Lime);
    EXPECT_EQ(Shown(159, 79), Lime);
    EXPECT_EQ(Shown(160, 65), White) << "the inner control is clipped to its parent";
    EXPECT_EQ(Shown(145, 80), White);
    EXPECT_GE(Probe->Paints, 1);

    // A repaint when asked for.
    Probe->PaintColor = Graphics::clYellow;
    Probe->Invalidate();
    EXPECT_EQ(Shown(40, 50), RGB(255, 255, 0));

    // Moved, it shows at its new place and the old one shows the form again.
    Probe->SetBounds(0, 100, 20, 20);
    EXPECT_EQ(Shown(40, 50), White);
    EXPECT_EQ(Shown(10, 110), RGB(255, 255, 0));
}

TEST_F(Paint, AWorkerThreadPaintsThroughTheCanvas) {
    auto* Probe = Add<TProbeControl>(20, 30, 50, 40);
    Windows::ProcessMessages();
    std::thread Worker([Probe] {
        Graphics::TCanvas* C = Probe->Canvas();
        C->Lock();
        C->Brush()->SetColor(Graphics::clGreen);
        C->FillRect(Windows::RECT{-10, -10, 10, 10});
        C->Unlock();
    });
    Worker.join();
    ASSERT_TRUE(Windows::Headless::PumpUntil(
        [&] { return Windows::Headless::ReadPixel(Form->Handle(), 29, 39) == RGB(0, 128, 0); }));
    EXPECT_EQ(Shown(19, 30), Rgb(FormColor));
    EXPECT_EQ(Shown(30, 40), Rgb(FormColor));
}

// Paints from a worker under a lock of its own, which its WindowDestroyed takes
// too, as a control painted from two threads does.
class TLockedPaintControl : public TProbeControl {
public:
    using TProbeControl::TProbeControl;
    std::mutex PaintLock;
    std::atomic<bool> Destroying{false};

protected:
    void WindowDestroyed() override {
        Destroying = true;
        std::lock_guard<std::mutex> Guard(PaintLock);
        TProbeControl::WindowDestroyed();
    }
};

TEST_F(Paint, AWindowIsNotTakenFromAPaintInProgressOnAWorker) {
    // The worker's paint holds the lock while the main thread destroys the
    // window: the window stays the control's until the paint lets go, so the
    // paint neither finds it gone (its canvas would make a new window from the
    // worker, and wait for the main thread, which waits for the lock) nor
    // draws through a freed context.
    auto* Probe = Add<TLockedPaintControl>(20, 30, 50, 40);
    Windows::ProcessMessages();
    std::atomic<bool> Holding{false}, SawWindow{false};
    std::thread Worker([&] {
        std::lock_guard<std::mutex> Guard(Probe->PaintLock);
        Holding = true;
        while (!Probe->Destroying) std::this_thread::yield();
        SawWindow = Probe->HandleAllocated();
        if (SawWindow) {
            Graphics::TCanvas* C = Probe->Canvas();
            C->Lock();
            C->Brush()->SetColor(Graphics::clGreen);
            C->FillRect(Windows::RECT{0, 0, 10, 10});
            C->Unlock();
        }
    });
    while (!Holding) std::this_thread::yield();
    Probe->SetParent(nullptr);  // destroys the window; WindowDestroyed waits for the paint
    Worker.join();
    EXPECT_TRUE(SawWindow);
    EXPECT_FALSE(Probe->HandleAllocated());
    // Back on the form, the control has a window and a canvas that draws again.
    Probe->SetParent(Form.get());
    Probe->PaintColor = Graphics::clRed;
    Probe->Invalidate();
    EXPECT_EQ(Shown(21, 31), RGB(255, 0, 0));
}

TEST_F(Paint, DrawingWithoutAParentWindowRaisesAndNamesTheControl) {
    TProbeControl Button(nullptr);
    Button.SetName("MorphBitButton1");
    try {
        Button.Canvas()->FillRect(Windows::RECT{0, 0, 1, 1});
        FAIL() << "no exception";
    } catch (const SysUtils::EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "Control 'MorphBitButton1' has no parent window");
    }
    ExtCtrls::TBevel Bevel(nullptr);
    Bevel.SetName("Bevel1");
    EXPECT_THROW(Bevel.Canvas()->FillRect(Windows::RECT{0, 0, 1, 1}), SysUtils::EInvalidOperation);
    // Once it has a parent window the same canvas draws.
    Button.SetParent(Form.get());
    Button.Canvas()->FillRect(Windows::RECT{0, 0, 1, 1});
    Button.SetParent(nullptr);
}

// ---- graphic controls and bevels ---------------------------------------------

enum TTone { Shadow, Light, Back };

struct TBevelCase {
    const char* Name;
    ExtCtrls::TBevelShape Shape;
    std::vector<std::tuple<int, int, TTone>> Lowered;  // raised swaps shadow and light
};

void PrintTo(const TBevelCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class BevelPaint : public ControlsFixture, public ::testing::WithParamInterface<TBevelCase> {};

// A 20 x 10 bevel at (10, 10) of a form in clBtnFace; points are the bevel's.
TEST_P(BevelPaint, DrawsItsLinesInTwoTones) {
    const TBevelCase& Case = GetParam();
    Form->SetColor(Graphics::clBtnFace);
    auto* Bevel = Add<ExtCtrls::TBevel>(10, 10, 20, 10);
    Bevel->SetShape(Case.Shape);
    for (ExtCtrls::TBevelStyle Style : {ExtCtrls::bsLowered, ExtCtrls::bsRaised}) {
        Bevel->SetStyle(Style);
        Windows::ProcessMessages();
        auto Expected = [&](TTone ATone) {
            if (ATone == Back) return Rgb(Graphics::clBtnFace);
            const bool ShadowTone = (ATone == Shadow) == (Style == ExtCtrls::bsLowered);
            return Rgb(ShadowTone ? Graphics::clBtnShadow : Graphics::clBtnHighlight);
        };
        for (const auto& [X, Y, Tone] : Case.Lowered)
            EXPECT_EQ(Shown(10 + X, 10 + Y), Expected(Tone)) << "at " << X << "," << Y << " style " << Style;
        for (auto [X, Y] : {std::pair{-1, 0}, {20, 0}, {0, -1}, {19, 10}, {-1, 9}})
            EXPECT_EQ(Shown(10 + X, 10 + Y), Expected(Back)) << "outside at " << X << "," << Y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BevelPaint,
    ::testing::Values(
        TBevelCase{"Box", ExtCtrls::bsBox,
                   {{0, 0, Shadow}, {10, 0, Shadow}, {0, 5, Shadow}, {19, 0, Light}, {0, 9, Light}, {19, 9, Light},
                    {10, 9, Light}, {19, 5, Light}, {10, 5, Back}}},
        TBevelCase{"Frame", ExtCtrls::bsFrame,
                   {{0, 0, Shadow}, {18, 0, Shadow}, {0, 8, Shadow}, {18, 8, Shadow}, {18, 1, Shadow}, {1, 1, Light},
                    {17, 1, Light}, {19, 9, Light}, {19, 1, Light}, {1, 9, Light}, {10, 5, Back}}},
        TBevelCase{"TopLine", ExtCtrls::bsTopLine, {{5, 0, Shadow}, {19, 0, Shadow}, {5, 1, Light}, {5, 2, Back}}},
        TBevelCase{"BottomLine", ExtCtrls::bsBottomLine, {{5, 8, Shadow}, {5, 9, Light}, {5, 7, Back}}},
        TBevelCase{"LeftLine", ExtCtrls::bsLeftLine, {{0, 5, Shadow}, {1, 5, Light}, {2, 5, Back}}},
        TBevelCase{"RightLine", ExtCtrls::bsRightLine, {{18, 5, Shadow}, {19, 5, Light}, {17, 5, Back}}},
        TBevelCase{"Spacer", ExtCtrls::bsSpacer, {{0, 0, Back}, {10, 5, Back}, {19, 9, Back}}}),
    [](const ::testing::TestParamInfo<TBevelCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(Paint, AGraphicControlFollowsItsBoundsAndVisibility) {
    Form->SetColor(Graphics::clBtnFace);
    auto* Bevel = Add<ExtCtrls::TBevel>(10, 10, 20, 10);
    const COLORREF Face = Rgb(Graphics::clBtnFace), Dark = Rgb(Graphics::clBtnShadow);
    EXPECT_EQ(Bevel->Width(), 20);
    EXPECT_EQ(Shown(10, 10), Dark);
    Bevel->SetLeft(50);
    EXPECT_EQ(Shown(10, 10), Face);
    EXPECT_EQ(Shown(50, 10), Dark);
    Bevel->Hide();
    EXPECT_EQ(Shown(50, 10), Face);
    Bevel->Show();
    EXPECT_EQ(Shown(50, 10), Dark);
    delete Bevel;
    EXPECT_EQ(Shown(50, 10), Face);
}

TEST_F(Paint, AGraphicControlsCanvasDrawsOntoItsParentOutsidePaintsToo) {
    auto* Graphic = Add<TProbeGraphic>(40, 50, 30, 20);
    Windows::ProcessMessages();
    Graphics::TCanvas* C = Graphic->Canvas();
    C->Brush()->SetColor(Graphics::clRed);
    C->FillRect(Windows::RECT{-5, -5, 3, 3});
    C->SetPixels(29, 19, Graphics::clBlue);
    EXPECT_EQ(C->Pixels(1, 1), Graphics::clRed);
    EXPECT_EQ(Shown(40, 50), RGB(255, 0, 0));
    EXPECT_EQ(Shown(42, 52), RGB(255, 0, 0));
    EXPECT_EQ(Shown(43, 52), Rgb(FormColor));
    EXPECT_EQ(Shown(39, 50), Rgb(FormColor)) << "clipped to the control";
    EXPECT_EQ(Shown(40, 49), Rgb(FormColor));
    EXPECT_EQ(Shown(69, 69), RGB(0, 0, 255));
}

}  // namespace
}  // namespace ControlsTest
