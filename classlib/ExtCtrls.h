// ExtCtrls: more controls and components: the bevel and the timer.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace ExtCtrls {

// Where a bevel draws: a box around its whole area, an etched frame, one line
// along one of its edges, or nothing (a spacer).
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
// Lowered: shadow above and left, highlight below and right; raised: the other way round.
enum TBevelStyle { bsLowered, bsRaised };
extern const Classes::TEnumInfo BevelShapeInfo;
extern const Classes::TEnumInfo BevelStyleInfo;

// Two-tone lines in clBtnShadow and clBtnHighlight on its parent's background.
//
//   shape        what is drawn (first tone = shadow when lowered, highlight when raised)
//   -----------  ---------------------------------------------------------------------
//   bsBox        first tone on the top row and the left column, second tone on the
//                bottom row and the right column (which own the corners they share)
//   bsFrame      an etched frame: a second-tone box one pixel in from the top left,
//                under a first-tone box one pixel in from the bottom right, both
//                drawn in one tone each
//   bsTopLine    rows 0 and 1: first tone, then second
//   bsBottomLine rows H-2 and H-1: first tone, then second
//   bsLeftLine   columns 0 and 1: first tone, then second
//   bsRightLine  columns W-2 and W-1: first tone, then second
//   bsSpacer     nothing
class TBevel : public Controls::TGraphicControl {
    TOVREN_CLASS(TBevel, Controls::TGraphicControl)
public:
    // 50 x 50, a lowered box.
    explicit TBevel(Classes::TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape AValue);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle AValue);
    void Paint() override;
    // A bevel only decorates: its presses are the form's, unless the program
    // gave it a mouse or click handler.
    bool KeepsClicks() const override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// Calls OnTimer on the main loop every Interval milliseconds while Enabled
// (and Interval is not 0, and OnTimer is set), through a timer of a window of
// its own: every loop that serves timers serves it (Application.Run, modal
// loops, ProcessMessages). An exception OnTimer lets out goes to the loop that
// dispatched it (Application.Run reports it); the timer goes on. OnTimer may
// change the timer or destroy it.
class TTimer : public Classes::TComponent {
    TOVREN_CLASS(TTimer, Classes::TComponent)
public:
    // Enabled, 1000 ms, no OnTimer yet.
    explicit TTimer(Classes::TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    unsigned Interval() const { return FInterval; }
    // Restarts the count from now.
    void SetInterval(unsigned AValue);
    const System::TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(System::TNotifyEvent AValue);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(Messages::TMessage& AMessage);

    bool FEnabled = true;
    unsigned FInterval = 1000;
    System::TNotifyEvent FOnTimer;
    Windows::HWND FWindowHandle = 0;
};

}  // namespace ExtCtrls

TOVREN_PUBLIC_END
