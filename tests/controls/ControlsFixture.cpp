/*
 * Records what reaches the test controls and sets up the display they run on. The control
 * overrides write a journal line or log a message number first and then call the inherited method,
 * so normal behaviour continues and an outer call is listed before whatever it sets off. Classes
 * are registered during static initialisation, which lets form text name them. The fixture builds
 * a shown form on the headless display for each test and must free it before the display is taken
 * down.
 */
#include "ControlsFixture.h"

#include <algorithm>

namespace ControlsTest {

// The table connects form text to the class: a line such as Marker = 7 ends in SetMarker, and
// writing reads the value back through Marker.
TOVREN_IMPLEMENT_CLASS(TProbeControl, [](Classes::TPropertyTable<TProbeControl>& P) {
    P.Integer("Marker", &TProbeControl::Marker, &TProbeControl::SetMarker).Default(0);
})
TOVREN_IMPLEMENT_CLASS_NOPROPS(TKeepEnabledControl)
TOVREN_IMPLEMENT_CLASS_NOPROPS(TProbeGraphic)
TOVREN_IMPLEMENT_CLASS(TProbeForm, [](Classes::TPropertyTable<TProbeForm>& P) {
    // Ties a component's name in the form text to a member, so reading an object called Bevel1
    // fills the Bevel1 pointer, which is otherwise null.
    P.Field("Bevel1", &TProbeForm::Bevel1);
    P.Field("Probe1", &TProbeForm::Probe1);
})
TOVREN_IMPLEMENT_CLASS_NOPROPS(TResourceForm)

namespace {
// The constant exists for the side effect of its initialiser, which registers the classes without
// any test having to call it.
const bool Registered = [] {
    Classes::RegisterClasses({TProbeControl::StaticClass(), TKeepEnabledControl::StaticClass(),
                              TProbeForm::StaticClass(), TResourceForm::StaticClass()});
    return true;
}();

std::string Point(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
}  // namespace

std::string ButtonName(TMouseButton AButton) {
    switch (AButton) {
        case Controls::mbLeft: return "L";
        case Controls::mbRight: return "R";
        case Controls::mbMiddle: return "M";
    }
    return "?";
}

// An empty set gives "[]", and Shift with the left button gives "[Shift Left]".
std::string ShiftText(TShiftState AShift) {
    // Indexed by the numeric value of TShiftStateItem, so the order here must follow that
    // enumeration, and the loop bound of 7 must follow the number of names.
    static const char* const Names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
    std::string Result = "[";
    for (int I = 0; I < 7; ++I) {
        if (!AShift.Contains(static_cast<Controls::TShiftStateItem>(I))) continue;
        // The opening bracket already counts as one character, so a longer string means a name
        // came before and a space is due.
        if (Result.size() > 1) Result += " ";
        Result += Names[I];
    }
    return Result + "]";
}

size_t TMessageLog::Count(Windows::UINT AMsg) const {
    return static_cast<size_t>(std::count(Messages.begin(), Messages.end(), AMsg));
}

// ---- TProbeControl ------------------------------------------------------------

TProbeControl::TProbeControl(Classes::TComponent* AOwner) : TCustomControl(AOwner) { ++Live; }
// Pairs with the increment in the constructor. Live is static and also counts derived controls
// such as TKeepEnabledControl.
TProbeControl::~TProbeControl() { --Live; }

void TProbeControl::WndProc(TMessage& AMessage) {
    Log.Messages.push_back(AMessage.Msg);
    TCustomControl::WndProc(AMessage);
}

void TProbeControl::Click() {
    Journal.Add("Click");
    TCustomControl::Click();
}

void TProbeControl::DblClick() {
    Journal.Add("DblClick");
    TCustomControl::DblClick();
}

void TProbeControl::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
    Journal.Add("Down " + ButtonName(AButton) + " " + Point(X, Y) + " " + ShiftText(AShift));
    TCustomControl::MouseDown(AButton, AShift, X, Y);
}

void TProbeControl::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
    Journal.Add("Up " + ButtonName(AButton) + " " + Point(X, Y));
    TCustomControl::MouseUp(AButton, AShift, X, Y);
}

void TProbeControl::MouseMove(TShiftState AShift, int X, int Y) {
    // Moves are left out unless a test asks for them, so they don't crowd the clicks.
    // TProbeGraphic has no such switch and records each move.
    if (RecordMoves) Journal.Add("Move " + Point(X, Y));
    TCustomControl::MouseMove(AShift, X, Y);
}

void TProbeControl::Paint() {
    // Counted before the colour check, so a control that draws nothing still shows how often it
    // was asked to paint.
    ++Paints;
    if (PaintColor == Graphics::clNone) return;
    Canvas()->Brush()->SetColor(PaintColor);
    // Reaches well past the control on every side: the canvas keeps it inside.
    Canvas()->FillRect(Windows::RECT{-50, -50, Width() + 50, Height() + 50});
}

void TKeepEnabledControl::WndProc(TMessage& AMessage) {
    if (AMessage.Msg == Messages::CM_ENABLEDCHANGED) {
        // Logged here because the early return skips TProbeControl::WndProc, which logs the other
        // messages. The inherited handling of the change does not run for this control.
        Log.Messages.push_back(AMessage.Msg);
        Invalidate();
        return;
    }
    TProbeControl::WndProc(AMessage);
}

// ---- TProbeGraphic --------------------------------------------------------------

void TProbeGraphic::Click() {
    Journal.Add("Click");
    TGraphicControl::Click();
}

void TProbeGraphic::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
    Journal.Add("Down " + ButtonName(AButton) + " " + Point(X, Y) + " " + ShiftText(AShift));
    TGraphicControl::MouseDown(AButton, AShift, X, Y);
}

void TProbeGraphic::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
    Journal.Add("Up " + ButtonName(AButton) + " " + Point(X, Y));
    TGraphicControl::MouseUp(AButton, AShift, X, Y);
}

void TProbeGraphic::MouseMove(TShiftState AShift, int X, int Y) {
    Journal.Add("Move " + Point(X, Y));
    TGraphicControl::MouseMove(AShift, X, Y);
}

// ---- fixture ----------------------------------------------------------------------

void ControlsFixture::SetUp() {
    // Set before the base SetUp runs, and with overwriting on, so a value from the caller's
    // environment does not win.
    setenv("TOVREN_BACKEND", "headless", 1);
    THeadlessTest::SetUp();
    Form = std::make_unique<Forms::TForm>(nullptr);
    // Without a border the bounds below are also the client area, so test coordinates run from 0,0
    // to 199,149.
    Form->SetBorderStyle(Forms::bsNone);
    Form->SetBounds(100, 100, 200, 150);
    Form->SetColor(FormColor);
    Form->Show();
    Windows::ProcessMessages();
}

void ControlsFixture::TearDown() {
    // The form owns the controls made by Add, so they go with it, while the headless display is
    // still there.
    Form.reset();
    THeadlessTest::TearDown();
}

Windows::COLORREF ControlsFixture::Shown(int X, int Y) {
    // Pending paints run first. Otherwise the pixel could still show the state before the test's
    // last change.
    Windows::ProcessMessages();
    return Windows::Headless::ReadPixel(Form->Handle(), X, Y);
}

}  // namespace ControlsTest
