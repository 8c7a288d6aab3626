// A headless display with a form on it, and controls that write down what
// reaches them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "platform/windows.h"
#include "HeadlessTest.h"
#include "platform/backends/headless/headless.h"

namespace ControlsTest {

using Controls::TControl;
using Controls::TMouseButton;
using Controls::TShiftState;
using Messages::TMessage;

// What the notifications and events of a control saw, one line each
// ("Down L 10,10 [Left]", "Up L 10,10", "Click", "DblClick", "Move 3,4").
class TJournal {
public:
    std::vector<std::string> Lines;
    void Add(const std::string& ALine) { Lines.push_back(ALine); }
    void Clear() { Lines.clear(); }
};

std::string ButtonName(TMouseButton AButton);
std::string ShiftText(TShiftState AShift);

// Messages a control's WndProc received, by number.
struct TMessageLog {
    std::vector<Windows::UINT> Messages;
    size_t Count(Windows::UINT AMsg) const;
};

// A custom control that keeps a journal of its mouse notifications, logs its
// messages and paints with a solid colour (none: it paints nothing).
class TProbeControl : public Controls::TCustomControl {
    TOVREN_CLASS(TProbeControl, Controls::TCustomControl)
public:
    explicit TProbeControl(Classes::TComponent* AOwner);
    ~TProbeControl() override;
    static inline int Live = 0;

    int Marker() const { return FMarker; }
    void SetMarker(int AValue) { FMarker = AValue; }

    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override;
    void MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) override;
    void MouseMove(TShiftState AShift, int X, int Y) override;
    void Paint() override;

    TJournal Journal;
    TMessageLog Log;
    Graphics::TColor PaintColor = Graphics::clNone;
    bool RecordMoves = false;
    int Paints = 0;
    // Turns the control's style item off (to see double clicks become presses).
    void WithoutDoubleClicks() { SetControlStyle(ControlStyle().Exclude(Controls::csDoubleClicks)); }
    void AcceptControls() { SetControlStyle(ControlStyle().Include(Controls::csAcceptsControls)); }

protected:
    void WndProc(TMessage& AMessage) override;

private:
    int FMarker = 0;
};

// Takes CM_ENABLEDCHANGED to itself (repaints, nothing more), as a button that
// shows its own disabled look and still wants the mouse does.
class TKeepEnabledControl : public TProbeControl {
    TOVREN_CLASS(TKeepEnabledControl, TProbeControl)
public:
    explicit TKeepEnabledControl(Classes::TComponent* AOwner) : TProbeControl(AOwner) {}

protected:
    void WndProc(TMessage& AMessage) override;
};

// A graphic control with a journal.
class TProbeGraphic : public Controls::TGraphicControl {
    TOVREN_CLASS(TProbeGraphic, Controls::TGraphicControl)
public:
    explicit TProbeGraphic(Classes::TComponent* AOwner) : TGraphicControl(AOwner) {}
    void Click() override;
    void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) override;
    void MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) override;
    void MouseMove(TShiftState AShift, int X, int Y) override;
    TJournal Journal;
};

// A form class of its own, for form files that name it.
class TProbeForm : public Forms::TForm {
    TOVREN_CLASS(TProbeForm, Forms::TForm)
public:
    explicit TProbeForm(Classes::TComponent* AOwner) : TForm(AOwner) {}
    ExtCtrls::TBevel* Bevel1 = nullptr;
    TProbeControl* Probe1 = nullptr;
};

// Its form file is a resource of the test program (resources/TResourceForm.bin).
class TResourceForm : public Forms::TForm {
    TOVREN_CLASS(TResourceForm, Forms::TForm)
public:
    explicit TResourceForm(Classes::TComponent* AOwner) : TForm(AOwner) {}
};

// A fresh headless display for every test, and a shown borderless form at
// screen (100, 100) with a 200 x 150 client area in AFormColor.
class ControlsFixture : public THeadlessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control of class T owned and parented by the form, at the given bounds.
    template <class T>
    T* Add(int ALeft, int ATop, int AWidth, int AHeight, Controls::TWinControl* AParent = nullptr) {
        auto* C = new T(Form.get());
        C->SetBounds(ALeft, ATop, AWidth, AHeight);
        C->SetParent(AParent != nullptr ? AParent : Form.get());
        return C;
    }
    // What the display shows at a point of the form's client area, after the loop has run.
    Windows::COLORREF Shown(int X, int Y);
    static Windows::COLORREF Rgb(Graphics::TColor AColor) { return Graphics::ColorToRGB(AColor) & 0xFFFFFFu; }

    std::unique_ptr<Forms::TForm> Form;
    static constexpr Graphics::TColor FormColor = Graphics::clWhite;
};

}  // namespace ControlsTest
