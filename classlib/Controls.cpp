// TControl: bounds, parent, state, messages and the mouse and click logic.
#include "classlib/Controls.h"

#include <algorithm>
#include <limits>

namespace Controls {

using Messages::TWMMouse;
using SysUtils::EInvalidOperation;

// Enabled, Visible and Color are bound to the same setters that code calls, so a value set through
// this table also sends the matching CM_ message. Constraints has a getter only: the object stays
// the control's own and just its contents can change.
TOVREN_IMPLEMENT_CLASS(TControl, [](Classes::TPropertyTable<TControl>& P) {
    P.Integer("Left", &TControl::Left, &TControl::SetLeft);
    P.Integer("Top", &TControl::Top, &TControl::SetTop);
    P.Integer("Width", &TControl::Width, &TControl::SetWidth).Stored(&TControl::IsSizeStored);
    P.Integer("Height", &TControl::Height, &TControl::SetHeight).Stored(&TControl::IsSizeStored);
    P.Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    P.Boolean("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    Graphics::ColorProperty(P, "Color", &TControl::Color, &TControl::SetColor).Default(Graphics::clWindow);
    P.Integer("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
    P.String("Hint", &TControl::Hint, &TControl::SetHint).DefaultString("");
    P.Object("Constraints", &TControl::Constraints);
})

TOVREN_IMPLEMENT_CLASS(TSizeConstraints, [](Classes::TPropertyTable<TSizeConstraints>& P) {
    P.Integer("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
    P.Integer("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
    P.Integer("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
    P.Integer("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
})

void TSizeConstraints::Assign(Classes::TPersistent* ASource) {
    // The cast gives null both for a null source and for one of another class; either goes on to
    // the base method.
    auto* Source = dynamic_cast<TSizeConstraints*>(ASource);
    if (Source == nullptr) {
        TPersistent::Assign(ASource);
        return;
    }
    // Assigning an object to itself changes nothing, so neither the control nor OnChange hears of
    // it.
    if (Source == this) return;
    // The fields are copied directly, not through the setters, so that Changed runs once with all
    // four in place. Going from min 50, max 100 to min 200, max 300 one field at a time would size
    // the control against a minimum of 200 and a maximum of 100.
    FMinWidth = Source->FMinWidth;
    FMinHeight = Source->FMinHeight;
    FMaxWidth = Source->FMaxWidth;
    FMaxHeight = Source->FMaxHeight;
    Changed();
}

// AField is the field to change, passed by reference. A negative value counts as 0, so -5 written
// over 0 is no change and gives no notification.
void TSizeConstraints::Change(int& AField, int AValue) {
    AValue = std::max(0, AValue);
    if (AField == AValue) return;
    AField = AValue;
    Changed();
}

// The control is fitted to the new limits first, so an OnChange handler already sees the resulting
// size. The handler is called through a local copy, which stays valid if the handler assigns
// another OnChange while it runs.
void TSizeConstraints::Changed() {
    if (FControl != nullptr) FControl->ConstraintsChanged();
    const System::TNotifyEvent Handler = FOnChange;
    if (Handler) Handler(this);
}

namespace {
// Main thread only, as the mouse is.
TControl* GCaptureControl = nullptr;

// Right and bottom edges are outside: in a rectangle from 0 to 100, X = 99 is in and X = 100 is
// not.
bool PointInRect(const Windows::RECT& ARect, int X, int Y) {
    return X >= ARect.left && X < ARect.right && Y >= ARect.top && Y < ARect.bottom;
}
}  // namespace

namespace Detail {
// Returns a reference, so a caller can change the capture control as well as read it.
TControl*& CaptureControlSlot() { return GCaptureControl; }
}  // namespace Detail

// Shift, Ctrl and the buttons come from the key flags the message carries. Those flags have no bit
// for Alt, so its state is asked for separately; a negative result from GetKeyState means that the
// key is down.
TShiftState KeysToShiftState(Windows::WPARAM AKeys) {
    TShiftState Result;
    if (AKeys & Messages::MK_SHIFT) Result.Include(ssShift);
    if (AKeys & Messages::MK_CONTROL) Result.Include(ssCtrl);
    if (AKeys & Messages::MK_LBUTTON) Result.Include(ssLeft);
    if (AKeys & Messages::MK_RBUTTON) Result.Include(ssRight);
    if (AKeys & Messages::MK_MBUTTON) Result.Include(ssMiddle);
    if (Windows::GetKeyState(static_cast<int>(Messages::VK_MENU)) < 0) Result.Include(ssAlt);
    return Result;
}

TControl::TControl(Classes::TComponent* AOwner)
    : TComponent(AOwner), FConstraints(std::make_unique<TSizeConstraints>(this)) {
    // Without csCaptureMouse, csClickEvents or csDoubleClicks a control gets no capture, no Click
    // and DblClick, or no double-click messages, respectively; a derived class can change the set
    // after this constructor has run.
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// The alive flag is cleared first. WMLButtonUp shares it and reads it after Click to learn whether
// this object still exists.
TControl::~TControl() {
    *FAlive = false;
    Destroying();
    // GetCaptureControl follows this pointer to ask for the parent, so it must not outlive the
    // control.
    if (GCaptureControl == this) GCaptureControl = nullptr;
    SetParent(nullptr);
}

// ---- bounds -----------------------------------------------------------------

void TControl::SetBoundsFields(int ALeft, int ATop, int AWidth, int AHeight) {
    // Each field is atomic by itself, but the four are not stored as one unit: another thread may
    // read the new Left together with the old Width.
    FLeft.store(ALeft, std::memory_order_relaxed);
    FTop.store(ATop, std::memory_order_relaxed);
    FWidth.store(std::max(0, AWidth), std::memory_order_relaxed);
    FHeight.store(std::max(0, AHeight), std::memory_order_relaxed);
}

// Changes both arguments in place. Negative sizes become 0 before the constraints are applied, so
// a minimum still takes effect on them.
void TControl::ConstrainSize(int& AWidth, int& AHeight) const {
    AWidth = FConstraints->ConstrainWidth(std::max(0, AWidth));
    AHeight = FConstraints->ConstrainHeight(std::max(0, AHeight));
}

// Setting the present bounds again is enough, because SetBounds applies the constraints; if the
// size already fits, it returns without repainting.
void TControl::ConstraintsChanged() { SetBounds(Left(), Top(), Width(), Height()); }

namespace {
// How a range error names the control: "TButton 'OK'", or "A TButton" without a name.
std::string RangeErrorSubject(const TControl& AControl) {
    return AControl.Name().empty() ? "A " + AControl.ClassName() : AControl.ClassName() + " '" + AControl.Name() + "'";
}
}  // namespace

void TControl::CheckBounds(int ALeft, int ATop, int AWidth, int AHeight) const {
    // Left is tested before Top, so when both are out of range the error names Left.
    for (const auto& [Property, Value] : {std::pair{"Left", ALeft}, std::pair{"Top", ATop}}) {
        if (Value >= MinControlPosition && Value <= MaxControlPosition) continue;
        const std::string Who = RangeErrorSubject(*this);
        throw SysUtils::ERangeError(
            SysUtils::Format("%s cannot have %s = %d: a control's Left and Top lie between %d and %d", Who.c_str(),
                             Property, Value, MinControlPosition, MaxControlPosition));
    }
    CheckSize(AWidth, AHeight);
}

void TControl::CheckSize(int AWidth, int AHeight) const {
    // The sides are widened to 64 bits because their product may not fit an int: 65536 x 65536 is
    // 4294967296.
    const int64_t W = std::max(0, AWidth), H = std::max(0, AHeight);
    if (W <= MaxControlSide && H <= MaxControlSide && W * H <= MaxControlArea) return;
    const std::string Who = RangeErrorSubject(*this);
    // If both sides are too long, the message gives the width.
    if (W > MaxControlSide || H > MaxControlSide)
        throw SysUtils::ERangeError(SysUtils::Format(
            "%s cannot be %lld pixels %s: a control is at most %d pixels on a side", Who.c_str(),
            static_cast<long long>(W > MaxControlSide ? W : H), W > MaxControlSide ? "wide" : "high", MaxControlSide));
    // Here each side is within its own limit and only the product is too large.
    throw SysUtils::ERangeError(SysUtils::Format(
        "%s cannot be %lld x %lld pixels: a control holds at most %lld pixels (8192 x 8192)", Who.c_str(),
        static_cast<long long>(W), static_cast<long long>(H), static_cast<long long>(MaxControlArea)));
}

namespace {
// Limits a 64-bit sum to the int range, so an extreme request stays extreme instead of wrapping
// round to the other sign.
int SaturatedInt(int64_t AValue) {
    return static_cast<int>(std::clamp<int64_t>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// The difference between Width and ClientWidth is what surrounds the client area, and it is added
// to the wanted value. With a width of 320 and a client width of 312, asking for 400 sets the
// width to 408. Widening the first operand makes the whole sum 64-bit.
void TControl::SetClientWidth(int AValue) { SetWidth(SaturatedInt(int64_t(Width()) - ClientWidth() + AValue)); }

void TControl::SetClientHeight(int AValue) { SetHeight(SaturatedInt(int64_t(Height()) - ClientHeight() + AValue)); }

// The size is constrained first, then checked, then compared. A range error therefore leaves the
// control as it was, and a request for 250 that the constraints turn back into the current 200
// counts as no change.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainSize(AWidth, AHeight);
    CheckBounds(ALeft, ATop, AWidth, AHeight);
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    // The area left behind shows the parent again; the new one shows the control.
    if (Visible()) InvalidateControl(true);
    // InvalidateControl reads the current bounds, so one call has to come before this store and
    // the other after it.
    SetBoundsFields(ALeft, ATop, AWidth, AHeight);
    if (Visible()) InvalidateControl(true);
}

// Right and bottom lie one past the last pixel: Left 10 and Width 100 give a right edge of 110,
// while the last column is 109.
Windows::RECT TControl::BoundsRect() const {
    return Windows::RECT{Left(), Top(), Left() + Width(), Top() + Height()};
}

// A rectangle with its edges reversed gives a negative size, which SetBounds turns into 0 before
// applying the constraints.
void TControl::SetBoundsRect(const Windows::RECT& ARect) {
    SetBounds(ARect.left, ARect.top, ARect.right - ARect.left, ARect.bottom - ARect.top);
}

Windows::RECT TControl::ClientRect() const { return Windows::RECT{0, 0, Width(), Height()}; }

// Works up through the parents, each level adding its own offset: a parent origin of (100, 50)
// with Left 10 and Top 20 gives (110, 70). Without a parent there is no screen position, so this
// throws, and so do ClientToScreen and ScreenToClient.
Windows::POINT TControl::ClientOrigin() const {
    if (FParent == nullptr) throw EInvalidOperation(ParentRequiredMessage());
    Windows::POINT P = FParent->ClientOrigin();
    P.x += Left();
    P.y += Top();
    return P;
}

Windows::POINT TControl::ClientToScreen(const Windows::POINT& APoint) const {
    const Windows::POINT O = ClientOrigin();
    return Windows::POINT{APoint.x + O.x, APoint.y + O.y};
}

Windows::POINT TControl::ScreenToClient(const Windows::POINT& APoint) const {
    const Windows::POINT O = ClientOrigin();
    return Windows::POINT{APoint.x - O.x, APoint.y - O.y};
}

std::string TControl::ParentRequiredMessage() const {
    return "Control '" + (Name().empty() ? ClassName() : Name()) + "' has no parent window";
}

// ---- parent -------------------------------------------------------------------

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    // The walk goes from the new parent up to the top. A loop in the chain would keep recursive
    // calls such as Showing and ClientOrigin from ending. The test comes before the removal, so a
    // refused parent leaves the control where it was.
    for (const TControl* P = AParent; P != nullptr; P = P->FParent)
        if (P == this) throw EInvalidOperation("A control cannot have itself or one of its children as its parent");
    // FParent is not written here; the link is left to RemoveControl and InsertControl. The old
    // parent lets go before the new one takes the control.
    if (FParent != nullptr) FParent->RemoveControl(this);
    if (AParent != nullptr) AParent->InsertControl(this);
}

Classes::TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(Classes::TComponent* AValue) {
    // A component that is not a window control is ignored, and so is null: this call does not
    // detach the control.
    if (auto* W = dynamic_cast<TWinControl*>(AValue)) SetParent(W);
}

// ---- state --------------------------------------------------------------------

void TControl::SetVisible(bool AValue) {
    if (Visible() == AValue) return;
    // Stored before the message goes out, so that its handlers see the new state.
    FVisible.store(AValue, std::memory_order_relaxed);
    Perform(Messages::CM_VISIBLECHANGED, AValue ? 1 : 0, 0);
}

// One hidden ancestor is enough for false, and so is a control with no parent at this level.
bool TControl::Showing() const { return Visible() && FParent != nullptr && FParent->Showing(); }

void TControl::Show() { SetVisible(true); }

void TControl::SetEnabled(bool AValue) {
    if (Enabled() == AValue) return;
    FEnabled.store(AValue, std::memory_order_relaxed);
    Perform(Messages::CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(Graphics::TColor AValue) {
    if (FColor == AValue) return;
    FColor = AValue;
    Perform(Messages::CM_COLORCHANGED, 0, 0);
}

void TControl::SetText(const std::string& AValue) {
    if (FText == AValue) return;
    FText = AValue;
    // The window keeps its own copy of the text (a form's is its title).
    if (auto* W = dynamic_cast<TWinControl*>(this); W != nullptr && W->HandleAllocated())
        Windows::SetWindowTextA(W->Handle(), FText.c_str());
    // Dispatch has no case of its own for this message, so it ends in DefaultHandler.
    Perform(Messages::CM_TEXTCHANGED, 0, 0);
}

// ---- messages -------------------------------------------------------------------

Windows::LRESULT TControl::Perform(Windows::UINT AMsg, Windows::WPARAM AWParam, Windows::LPARAM ALParam) {
    // The message is handled before this returns, without passing through a queue. A replacement
    // window procedure gets it instead of WndProc, and the result is whatever the handlers left in
    // the message.
    TMessage Message;
    Message.Msg = AMsg;
    Message.WParam = AWParam;
    Message.LParam = ALParam;
    if (FWindowProc)
        FWindowProc(Message);
    else
        WndProc(Message);
    return Message.Result;
}

// Gives something callable even when no replacement is set, so that code installing one can keep
// this value and pass messages on to it. The fallback calls WndProc, not Perform, which would lead
// straight back into the replacement. It holds a plain pointer to the control and must not be
// called after its destruction.
TWndMethod TControl::WindowProc() {
    if (FWindowProc) return FWindowProc;
    return [this](TMessage& AMessage) { WndProc(AMessage); };
}

void TControl::WndProc(TMessage& AMessage) {
    using namespace Messages;
    if (AMessage.Msg >= WM_MOUSEFIRST && AMessage.Msg <= WM_MOUSELAST) {
        // Each button's double-click message is 2 above its down message, so a single subtraction
        // serves all three: 0x0203 becomes 0x0201 and 0x0206 becomes 0x0204. This must come before
        // the state update and Dispatch, which then see an ordinary press.
        if (!FControlStyle.Contains(csDoubleClicks)) {
            switch (AMessage.Msg) {
                case WM_LBUTTONDBLCLK:
                case WM_RBUTTONDBLCLK:
                case WM_MBUTTONDBLCLK: AMessage.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN; break;
                default: break;
            }
        }
        // csLButtonDown follows the button itself, whatever the style. csClicked is separate: it
        // is set only where a release may become a Click.
        switch (AMessage.Msg) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: FControlState.Include(csLButtonDown); break;
            case WM_LBUTTONUP: FControlState.Exclude(csLButtonDown); break;
            default: break;
        }
    }
    Dispatch(AMessage);
}

void TControl::Dispatch(TMessage& AMessage) {
    using namespace Messages;
    TWMMouse Mouse(AMessage);
    switch (AMessage.Msg) {
        case WM_MOUSEMOVE: WMMouseMove(Mouse); break;
        case WM_LBUTTONDOWN: WMLButtonDown(Mouse); break;
        case WM_LBUTTONDBLCLK: WMLButtonDblClk(Mouse); break;
        case WM_LBUTTONUP: WMLButtonUp(Mouse); break;
        case WM_RBUTTONDOWN:
        // Right and middle double-clicks share the handler of the press, which looks at the
        // message number to add ssDouble. The left button has its own handler because it also
        // gives DblClick.
        case WM_RBUTTONDBLCLK: WMRButtonDown(Mouse); break;
        case WM_RBUTTONUP: WMRButtonUp(Mouse); break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: WMMButtonDown(Mouse); break;
        case WM_MBUTTONUP: WMMButtonUp(Mouse); break;
        case CM_ENABLEDCHANGED: CMEnabledChanged(AMessage); break;
        case CM_VISIBLECHANGED: CMVisibleChanged(AMessage); break;
        case CM_COLORCHANGED: CMColorChanged(AMessage); break;
        default: DefaultHandler(AMessage); break;
    }
}

void TControl::DefaultHandler(TMessage&) {}

// ---- mouse ------------------------------------------------------------------------
//
// What the left button does to a control with csCaptureMouse and csClickEvents:
//
//   message          capture   csClicked   then
//   ---------------  --------  ----------  ---------------------------------------
//   WM_LBUTTONDOWN   taken     set         MouseDown
//   WM_LBUTTONDBLCLK taken     -           DblClick, MouseDown with ssDouble
//   WM_MOUSEMOVE     -         -           MouseMove (outside too, while captured)
//   WM_LBUTTONUP     released  cleared     Click when csClicked was set and the
//                                          release is inside, then MouseUp
//
// A Click handler may destroy the control: MouseUp is then left out. The right
// and middle buttons only give MouseDown and MouseUp.

void TControl::DoMouseDown(TWMMouse& AMessage, TMouseButton AButton, TShiftState AShift) {
    MouseDown(AButton, KeysToShiftState(AMessage.Keys()) + AShift, AMessage.XPos(), AMessage.YPos());
}

void TControl::DoMouseUp(TWMMouse& AMessage, TMouseButton AButton) {
    MouseUp(AButton, KeysToShiftState(AMessage.Keys()), AMessage.XPos(), AMessage.YPos());
}

void TControl::WMMouseMove(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    MouseMove(KeysToShiftState(AMessage.Keys()), AMessage.XPos(), AMessage.YPos());
}

void TControl::WMLButtonDown(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    // With the capture taken, a release outside the control still arrives here, and WMLButtonUp
    // can clear csClicked. It is taken before MouseDown, so a handler there can still give it up.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    DoMouseDown(AMessage, mbLeft, {});
}

void TControl::WMLButtonDblClk(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // csClicked is not set here, so the release that follows gives no second Click. Press,
    // release, double-click, release yields one Click and one DblClick.
    if (FControlStyle.Contains(csClickEvents)) DblClick();
    DoMouseDown(AMessage, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    // The capture is given up before Click, so a handler that opens another window does not leave
    // the mouse tied to this control.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    const bool Clicked = FControlState.Contains(csClicked);
    // Cleared before Click runs, so messages handled inside the handler do not find an old press.
    FControlState.Exclude(csClicked);
    // Decided before Click, which may resize the control. For a client area of 75 x 25, a release
    // at (74, 24) is inside and one at (75, 10) is not.
    const bool Inside = PointInRect(ClientRect(), AMessage.XPos(), AMessage.YPos());
    if (Clicked && Inside) {
        // The local copy keeps the flag itself in existence; after Click the member may be gone
        // together with the control.
        const std::shared_ptr<bool> Alive = FAlive;
        Click();
        if (!*Alive) return;
    }
    DoMouseUp(AMessage, mbLeft);
}

void TControl::WMRButtonDown(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    const bool Double = AMessage.Message.Msg == Messages::WM_RBUTTONDBLCLK;
    DoMouseDown(AMessage, mbRight, Double ? TShiftState{ssDouble} : TShiftState{});
}

void TControl::WMRButtonUp(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    DoMouseUp(AMessage, mbRight);
}

void TControl::WMMButtonDown(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    const bool Double = AMessage.Message.Msg == Messages::WM_MBUTTONDBLCLK;
    DoMouseDown(AMessage, mbMiddle, Double ? TShiftState{ssDouble} : TShiftState{});
}

void TControl::WMMButtonUp(TWMMouse& AMessage) {
    DefaultHandler(AMessage.Message);
    DoMouseUp(AMessage, mbMiddle);
}

void TControl::CMEnabledChanged(TMessage& AMessage) {
    Invalidate();
    DefaultHandler(AMessage);
}

// Invalidate would not do here, as it skips a control that is not visible, which is the state just
// after hiding.
void TControl::CMVisibleChanged(TMessage& AMessage) {
    // Shown or hidden, the parent's picture of this area changes.
    InvalidateControl(true);
    DefaultHandler(AMessage);
}

void TControl::CMColorChanged(TMessage& AMessage) {
    Invalidate();
    DefaultHandler(AMessage);
}

void TControl::Click() {
    if (FOnClick) FOnClick(this);
}

void TControl::DblClick() {
    if (FOnDblClick) FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y) {
    if (FOnMouseDown) FOnMouseDown(this, AButton, AShift, X, Y);
}

void TControl::MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y) {
    if (FOnMouseUp) FOnMouseUp(this, AButton, AShift, X, Y);
}

void TControl::MouseMove(TShiftState AShift, int X, int Y) {
    if (FOnMouseMove) FOnMouseMove(this, AShift, X, Y);
}

void TControl::DragDrop(System::TObject* ASource, int X, int Y) {
    if (FOnDragDrop) FOnDragDrop(this, ASource, X, Y);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool AValue) {
    // Passing false while another control has the mouse changes nothing, so WMLButtonUp cannot
    // take the capture away from it.
    if (MouseCapture() == AValue) return;
    SetCaptureControl(AValue ? this : nullptr);
}

TControl* GetCaptureControl() {
    // Windows knows only which window holds the mouse. The remembered graphic control counts only
    // while its parent is that window; if the capture has moved on since, the pointer is passed
    // over and the window's control is returned.
    TWinControl* Holder = FindControl(Windows::GetCapture());
    if (Holder != nullptr && GCaptureControl != nullptr && GCaptureControl->Parent() == Holder)
        return GCaptureControl;
    return Holder;
}

void SetCaptureControl(TControl* AControl) {
    // Whatever held the mouse loses it first, even when the new control turns out to have no
    // parent or window to capture with.
    Windows::ReleaseCapture();
    GCaptureControl = nullptr;
    if (AControl == nullptr) return;
    auto* Window = dynamic_cast<TWinControl*>(AControl);
    if (Window == nullptr) {
        // A graphic control has the mouse through its parent's window.
        if (AControl->Parent() == nullptr) return;
        GCaptureControl = AControl;
        Window = AControl->Parent();
    }
    if (Window->HandleAllocated()) Windows::SetCapture(Window->Handle());
}

// ---- painting -----------------------------------------------------------------------

void TControl::InvalidateControl(bool AErase) {
    if (FParent == nullptr || !FParent->HandleAllocated()) return;
    // Bounds are relative to the parent's client area, which is what InvalidateRect expects for
    // the parent's window.
    const Windows::RECT R = BoundsRect();
    Windows::InvalidateRect(FParent->Handle(), &R, AErase ? Windows::TRUE : Windows::FALSE);
}

void TControl::Invalidate() {
    // A csOpaque control is invalidated without erasing the background.
    if (Visible()) InvalidateControl(!FControlStyle.Contains(csOpaque));
}

void TControl::Update() {
    // A control without a window is painted as part of its parent, so the request is passed
    // upwards.
    if (FParent != nullptr) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (FParent == nullptr) return;
    auto& List = FParent->FControls;
    auto It = std::find(List.begin(), List.end(), this);
    // The end of the list is the front. A control already there needs no move and no repaint.
    if (It == List.end() || It + 1 == List.end()) return;
    List.erase(It);
    List.push_back(this);
    Invalidate();
}

}  // namespace Controls
