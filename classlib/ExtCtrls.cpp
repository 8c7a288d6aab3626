// TBevel.
#include "classlib/ExtCtrls.h"

namespace ExtCtrls {

// Draws two-tone lines and boxes, and calls a handler at a set interval. TBevel's setters store
// the value and invalidate; Paint then chooses the tones from the style and fills thin rectangles
// for the shape. TTimer owns a window from construction to destruction and sends every property
// change through UpdateTimer, which stops the system timer and starts it again only if it is
// wanted. WM_TIMER comes back through WndProc to Timer, which calls the handler, so the owning
// thread must be dispatching messages.
const Classes::TEnumInfo BevelShapeInfo{
    "TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}};
const Classes::TEnumInfo BevelStyleInfo{"TBevelStyle", {"bsLowered", "bsRaised"}};

TOVREN_IMPLEMENT_CLASS(TBevel, [](Classes::TPropertyTable<TBevel>& P) {
    P.Enum("Shape", &TBevel::Shape, &TBevel::SetShape, BevelShapeInfo).Default(bsBox);
    P.Enum("Style", &TBevel::Style, &TBevel::SetStyle, BevelStyleInfo).Default(bsLowered);
})

namespace {
// A one-pixel line is a one-pixel-wide rectangle: the canvas fills those exactly.
void Line(Graphics::TCanvas* ACanvas, Graphics::TColor AColor, int ALeft, int ATop, int ARight, int ABottom) {
    ACanvas->Brush()->SetColor(AColor);
    ACanvas->FillRect(Windows::RECT{ALeft, ATop, ARight, ABottom});
}

// First tone on the top row and left column, second on the bottom row and right
// column, of the box with corners (L, T) and (R, B) inclusive.
void Box(Graphics::TCanvas* ACanvas, Graphics::TColor AFirst, Graphics::TColor ASecond, int L, int T, int R, int B) {
    // The top row stops short of R and the left column short of B, so the top right and bottom
    // left corners take the second tone. For a box from (0, 0) to (49, 49), the first tone covers
    // 0 to 48 each way.
    Line(ACanvas, AFirst, L, T, R, T + 1);
    Line(ACanvas, AFirst, L, T, L + 1, B);
    Line(ACanvas, ASecond, L, B, R + 1, B + 1);
    Line(ACanvas, ASecond, R, T, R + 1, B + 1);
}
}  // namespace

TBevel::TBevel(Classes::TComponent* AOwner) : TGraphicControl(AOwner) {
    SetControlStyle(ControlStyle().Include(Controls::csReplicatable));
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape AValue) {
    if (FShape == AValue) return;
    FShape = AValue;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle AValue) {
    if (FStyle == AValue) return;
    FStyle = AValue;
    Invalidate();
}

bool TBevel::KeepsClicks() const {
    // True as soon as one of these mouse events has a handler.
    return OnClick() || OnDblClick() || OnMouseDown() || OnMouseUp() || OnMouseMove();
}

void TBevel::Paint() {
    Graphics::TCanvas* C = Canvas();
    // Lowered puts the shadow at the top left and the highlight at the bottom right; raised swaps
    // them.
    const Graphics::TColor First = FStyle == bsLowered ? Graphics::clBtnShadow : Graphics::clBtnHighlight;
    const Graphics::TColor Second = FStyle == bsLowered ? Graphics::clBtnHighlight : Graphics::clBtnShadow;
    const int W = Width(), H = Height();
    if (W <= 0 || H <= 0) return;
    // Line sets only the brush colour, so the style is set here once for all the shapes.
    C->Brush()->SetStyle(Graphics::bsSolid);
    switch (FShape) {
        case bsBox: Box(C, First, Second, 0, 0, W - 1, H - 1); break;
        case bsFrame:
            // Two single-tone boxes one pixel apart make a groove or a ridge. The second tone goes
            // first, so the first tone wins where they cross.
            Box(C, Second, Second, 1, 1, W - 1, H - 1);
            Box(C, First, First, 0, 0, W - 2, H - 2);
            break;
        case bsTopLine:
            Line(C, First, 0, 0, W, 1);
            Line(C, Second, 0, 1, W, 2);
            break;
        case bsBottomLine:
            // The two bottom rows: with H = 50 they are rows 48 and 49.
            Line(C, First, 0, H - 2, W, H - 1);
            Line(C, Second, 0, H - 1, W, H);
            break;
        case bsLeftLine:
            Line(C, First, 0, 0, 1, H);
            Line(C, Second, 1, 0, 2, H);
            break;
        case bsRightLine:
            Line(C, First, W - 2, 0, W - 1, H);
            Line(C, Second, W - 1, 0, W, H);
            break;
        case bsSpacer: break;
    }
}

// ---- TTimer ----------------------------------------------------------------------

TOVREN_IMPLEMENT_CLASS(TTimer, [](Classes::TPropertyTable<TTimer>& P) {
    P.Boolean("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
    P.Integer("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000).Range(0, 0x7FFFFFFF);
})

namespace {
// Timer ids are per window and each TTimer has its own window, so one id serves all of them.
constexpr Windows::UINT_PTR TimerId = 1;
}  // namespace

TTimer::TTimer(Classes::TComponent* AOwner) : TComponent(AOwner) {
    FWindowHandle = Classes::AllocateHWnd([this](Messages::TMessage& AMessage) { WndProc(AMessage); });
}

TTimer::~TTimer() {
    // Set directly, so that UpdateTimer only stops the timer and cannot raise in the destructor.
    FEnabled = false;
    UpdateTimer();
    Classes::DeallocateHWnd(FWindowHandle);
}

void TTimer::SetEnabled(bool AValue) {
    // There is no test for an unchanged value: setting Enabled to true again restarts the
    // interval. At 1000 ms, doing so after 900 ms puts the next tick 1000 ms away.
    FEnabled = AValue;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned AValue) {
    FInterval = AValue;
    UpdateTimer();
}

void TTimer::SetOnTimer(System::TNotifyEvent AValue) {
    FOnTimer = std::move(AValue);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    // Stops first, whatever the state, so the early return below leaves no timer running.
    Windows::KillTimer(FWindowHandle, TimerId);
    // An interval of 0 or a missing handler stops the timer as well, though Enabled keeps its
    // value.
    if (FInterval == 0 || !FEnabled || !FOnTimer) return;
    if (Windows::SetTimer(FWindowHandle, TimerId, FInterval) == 0)
        throw SysUtils::EOSError(SysUtils::Format("Not enough timers available (error %u)",
                                                  static_cast<unsigned>(Windows::GetLastError())));
}

void TTimer::WndProc(Messages::TMessage& AMessage) {
    if (AMessage.Msg == Messages::WM_TIMER) {
        Timer();
        return;
    }
    AMessage.Result = Windows::DefWindowProcA(FWindowHandle, AMessage.Msg, AMessage.WParam, AMessage.LParam);
}

void TTimer::Timer() {
    // A copy: the handler may replace itself, or destroy the timer.
    const System::TNotifyEvent Handler = FOnTimer;
    if (Handler) Handler(this);
}

}  // namespace ExtCtrls
