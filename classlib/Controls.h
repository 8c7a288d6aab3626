// Controls: the visual control classes every component is built on.
//
// TControl          bounds, parent, visibility, enabled state, colour, caption,
//                   the mouse and click logic, messages through Perform.
// TGraphicControl   no window of its own: its parent paints it in its own
//                   WM_PAINT, onto a canvas that starts at the control's corner
//                   and is clipped to it.
// TWinControl       a window (created on demand, parents first) with child
//                   controls; paints its graphic children.
// TCustomControl    a window with a canvas and a Paint to draw on it.
//
// Handling messages by number
// ---------------------------
// Every message for a control, from the window layer (windowed controls) or
// from Perform, goes to WindowProc, which by default calls the virtual WndProc.
// TControl::WndProc does the mouse bookkeeping (a double click for a control
// without csDoubleClicks counts as a press; csLButtonDown) and calls the virtual
// Dispatch, which switches on the message number to the handlers below;
// whatever no handler takes goes to DefaultHandler (DefWindowProcA for a
// windowed control). A class takes messages by number by overriding WndProc (or
// Dispatch) the same way, passing the rest to the inherited one:
//
//   void TMyButton::WndProc(Messages::TMessage& AMessage) {
//       switch (AMessage.Msg) {
//           case Messages::CM_MOUSEENTER:        // this class's alone
//               Highlight();
//               break;
//           case Messages::WM_SIZE:              // the inherited handling first
//               inherited::WndProc(AMessage);    // (Width and Height are new now)
//               Rebuild();
//               break;
//           default:
//               inherited::WndProc(AMessage);
//       }
//   }
//
// WndProc sees a message before the mouse bookkeeping, Dispatch after it. A
// message not passed on never reaches the base classes: a control that takes
// CM_ENABLEDCHANGED itself keeps its window enabled (enabling the window is the
// inherited handling) and so keeps receiving the mouse while disabled.
// The handlers (WMSize, WMLButtonDown, ...) are protected and not virtual, so a
// class can call one as its inherited handling (inherited::WMSize(View)).
//
// Threads: the control tree belongs to the main thread. A worker thread may
// draw on a TCustomControl's canvas (see TControlCanvas) and call Invalidate.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "platform/messages.h"
#include "platform/windows.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Controls {

using Messages::TMessage;
using Windows::TWndMethod;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = System::TSet<TShiftStateItem>;
// The shift state of a mouse message's key flags (MK_...), Alt from the keyboard state.
TShiftState KeysToShiftState(Windows::WPARAM AKeys);

using TMouseEvent =
    System::TMethod<void(System::TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = System::TMethod<void(System::TObject* Sender, TShiftState Shift, int X, int Y)>;
using TDragDropEvent = System::TMethod<void(System::TObject* Sender, System::TObject* Source, int X, int Y)>;

enum TControlStateItem {
    csLButtonDown,
    csClicked,  // the left button went down on the control; a release inside clicks it
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking
};
using TControlState = System::TSet<TControlStateItem>;

enum TControlStyleItem {
    csAcceptsControls,
    csCaptureMouse,  // a press captures the mouse until the release
    csDesignInteractive,
    csClickEvents,  // presses and releases make clicks
    csFramed,
    csSetCaption,
    csOpaque,  // paints all of itself: invalidating it need not erase the background
    csDoubleClicks,  // without it a double click counts as another press
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using TControlStyle = System::TSet<TControlStyleItem>;

class TWinControl;
class TGraphicControl;

// The largest control: a form's back buffer takes 4 bytes a pixel, and a
// control that paints through a frame or a bitmap as many again, so an area of
// 8192 x 8192 pixels (256 MiB at 4 bytes, as much as a bitmap section may
// hold) is the most, and no side longer than 16384 pixels.
constexpr int MaxControlSide = 16384;
constexpr int64_t MaxControlArea = int64_t(8192) * 8192;
// A control's Left and Top: the 16 bits that the window messages reporting a
// place (WM_MOVE, the mouse's) carry.
constexpr int MinControlPosition = -32768;
constexpr int MaxControlPosition = 32767;

class TControl;

// ---------------------------------------------------------------------------
// TSizeConstraints
// ---------------------------------------------------------------------------

// The smallest and largest Width and Height a control may have (0: no limit).
// SetBounds keeps to them, from code and from form files (`Constraints.MinWidth
// = 200`), and a change applies them to the control's size at once. A windowed
// control also gives them to the window layer (WM_GETMINMAXINFO), so that a
// form is kept within them by our move/size loop and by the window manager or
// compositor, which are told them as the window's size limits. A maximum
// below its minimum counts as the minimum.
class TSizeConstraints : public Classes::TPersistent {
    TOVREN_CLASS(TSizeConstraints, Classes::TPersistent)
public:
    explicit TSizeConstraints(TControl* AControl) : FControl(AControl) {}
    void Assign(Classes::TPersistent* ASource) override;
    TControl* Control() const { return FControl; }
    // Negative values count as 0.
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int AValue) { Change(FMinWidth, AValue); }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int AValue) { Change(FMinHeight, AValue); }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int AValue) { Change(FMaxWidth, AValue); }
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int AValue) { Change(FMaxHeight, AValue); }
    // A width or height kept within them.
    int ConstrainWidth(int AValue) const { return Constrain(AValue, FMinWidth, FMaxWidth); }
    int ConstrainHeight(int AValue) const { return Constrain(AValue, FMinHeight, FMaxHeight); }
    // After a change of any of them (the control has applied them by then).
    const System::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(System::TNotifyEvent AValue) { FOnChange = std::move(AValue); }

private:
    static int Constrain(int AValue, int AMin, int AMax) {
        if (AMax > 0 && AValue > AMax) AValue = AMax;
        return AValue < AMin ? AMin : AValue;
    }
    void Change(int& AField, int AValue);
    void Changed();

    TControl* FControl;
    int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
    System::TNotifyEvent FOnChange;
};

// ---------------------------------------------------------------------------
// TControl
// ---------------------------------------------------------------------------

class TControl : public Classes::TComponent {
    TOVREN_CLASS(TControl, Classes::TComponent)
public:
    explicit TControl(Classes::TComponent* AOwner);
    // Leaves the parent (and the mouse capture).
    ~TControl() override;

    // ---- bounds (in the parent's client coordinates; on the screen for forms) ----
    int Left() const { return FLeft.load(std::memory_order_relaxed); }
    int Top() const { return FTop.load(std::memory_order_relaxed); }
    int Width() const { return FWidth.load(std::memory_order_relaxed); }
    int Height() const { return FHeight.load(std::memory_order_relaxed); }
    void SetLeft(int AValue) { SetBounds(AValue, Top(), Width(), Height()); }
    void SetTop(int AValue) { SetBounds(Left(), AValue, Width(), Height()); }
    void SetWidth(int AValue) { SetBounds(Left(), Top(), AValue, Height()); }
    void SetHeight(int AValue) { SetBounds(Left(), Top(), Width(), AValue); }
    // Negative sizes count as 0, then the size is kept within Constraints. A
    // windowed control moves its window, which sends WM_MOVE and (when the size
    // changes) WM_SIZE. A size (after that) beyond MaxControlSide
    // or MaxControlArea, or a place outside MinControlPosition..MaxControlPosition,
    // raises SysUtils::ERangeError naming the control, and changes nothing.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    Windows::RECT BoundsRect() const;
    void SetBoundsRect(const Windows::RECT& ARect);
    // The client area is the whole control (frames belong to the window manager).
    virtual Windows::RECT ClientRect() const;
    int ClientWidth() const { return ClientRect().right; }
    int ClientHeight() const { return ClientRect().bottom; }
    void SetClientWidth(int AValue);
    void SetClientHeight(int AValue);
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints* AValue) { FConstraints->Assign(AValue); }
    // Screen position of the client area's corner. Raises EInvalidOperation
    // "Control 'X' has no parent window" for a control that shows nowhere.
    virtual Windows::POINT ClientOrigin() const;
    Windows::POINT ClientToScreen(const Windows::POINT& APoint) const;
    Windows::POINT ScreenToClient(const Windows::POINT& APoint) const;

    // ---- parent ----
    // Where the control shows (not who owns it).
    TWinControl* Parent() const { return FParent; }
    // Leaves the old parent's control list and joins the new one's. Raises
    // EInvalidOperation for the control itself or one of its children.
    virtual void SetParent(TWinControl* AParent);
    // Form files: a control is written inside its parent's block and gets the
    // parent it was read in.
    bool HasParent() const override { return true; }
    Classes::TComponent* GetParentComponent() const override;
    void SetParentComponent(Classes::TComponent* AValue) override;

    // ---- state ----
    bool Visible() const { return FVisible.load(std::memory_order_relaxed); }
    void SetVisible(bool AValue);
    // Visible, and so is every parent, up to a top-level window that is shown.
    virtual bool Showing() const;
    void Show();
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
    // Stores the value, then (when it changed) sends CM_ENABLEDCHANGED through Perform.
    virtual void SetEnabled(bool AValue);
    Graphics::TColor Color() const { return FColor; }
    void SetColor(Graphics::TColor AValue);
    // Caption and Text are one value (a form's title, a button's label).
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& AValue) { SetText(AValue); }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& AValue) { FHint = AValue; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int AValue) { FHelpContext = AValue; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState AValue) { FControlState = AValue; }
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle AValue) { FControlStyle = AValue; }

    // ---- messages ----
    // Sends a message to the control's WindowProc at once; returns its Result.
    Windows::LRESULT Perform(Windows::UINT AMsg, Windows::WPARAM AWParam, Windows::LPARAM ALParam);
    // The handler every message goes to; empty (or SetWindowProc(nullptr)) means
    // the virtual WndProc. Code that hooks it keeps the old one and calls it for
    // the rest, and puts it back before the control is destroyed.
    TWndMethod WindowProc();
    void SetWindowProc(TWndMethod AValue) { FWindowProc = std::move(AValue); }
    // True while the mouse is captured for this control.
    bool MouseCapture() const;
    void SetMouseCapture(bool AValue);
    // The text of the "Control 'Name' has no parent window" error.
    std::string ParentRequiredMessage() const;

    // ---- painting ----
    // Marks the control's area for repainting (any thread).
    virtual void Invalidate();
    // Paints what is invalid now (main thread).
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }
    // Top of its siblings (graphic controls stay below windowed ones).
    virtual void BringToFront();

    // ---- mouse and click notifications (what the mouse messages call) ----
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton AButton, TShiftState AShift, int X, int Y);
    virtual void MouseUp(TMouseButton AButton, TShiftState AShift, int X, int Y);
    virtual void MouseMove(TShiftState AShift, int X, int Y);
    virtual void DragDrop(System::TObject* ASource, int X, int Y);
    // Whether a press on this control is its own: a borderless form that is
    // moved by its empty area (TCustomForm::ClientCaption) takes the presses on
    // a control that answers false, as if the control were not there.
    virtual bool KeepsClicks() const { return true; }

    // ---- events ----
    const System::TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(System::TNotifyEvent AValue) { FOnClick = std::move(AValue); }
    const System::TNotifyEvent& OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(System::TNotifyEvent AValue) { FOnDblClick = std::move(AValue); }
    const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent AValue) { FOnMouseDown = std::move(AValue); }
    const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent AValue) { FOnMouseUp = std::move(AValue); }
    const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent AValue) { FOnMouseMove = std::move(AValue); }
    const TDragDropEvent& OnDragDrop() const { return FOnDragDrop; }
    void SetOnDragDrop(TDragDropEvent AValue) { FOnDragDrop = std::move(AValue); }

protected:
    virtual void WndProc(TMessage& AMessage);
    virtual void Dispatch(TMessage& AMessage);
    // What a message no handler took gets: nothing here, DefWindowProcA for windows.
    virtual void DefaultHandler(TMessage& AMessage);

    void WMMouseMove(Messages::TWMMouse& AMessage);
    void WMLButtonDown(Messages::TWMMouse& AMessage);
    void WMLButtonDblClk(Messages::TWMMouse& AMessage);
    void WMLButtonUp(Messages::TWMMouse& AMessage);
    void WMRButtonDown(Messages::TWMMouse& AMessage);
    void WMRButtonUp(Messages::TWMMouse& AMessage);
    void WMMButtonDown(Messages::TWMMouse& AMessage);
    void WMMButtonUp(Messages::TWMMouse& AMessage);
    void CMEnabledChanged(TMessage& AMessage);
    void CMVisibleChanged(TMessage& AMessage);
    void CMColorChanged(TMessage& AMessage);

    // Repaints the control's rectangle of its parent (AErase: the background too).
    void InvalidateControl(bool AErase);
    // Whether Width and Height go into form files (forms store their client size instead).
    virtual bool IsSizeStored() const { return true; }
    // Constraints changed: the size is kept within them again.
    virtual void ConstraintsChanged();
    // False once the destructor has begun. A caller that runs a handler which
    // may destroy the control keeps a copy and looks at it afterwards.
    std::shared_ptr<bool> AliveToken() const { return FAlive; }

private:
    friend class TWinControl;
    friend class TGraphicControl;
    friend class TSizeConstraints;
    void SetBoundsFields(int ALeft, int ATop, int AWidth, int AHeight);
    // Raise ERangeError naming the control (and the property) for a place
    // outside MinControlPosition..MaxControlPosition, or a size (after negative
    // ones count as 0) more than a control may have.
    void CheckBounds(int ALeft, int ATop, int AWidth, int AHeight) const;
    void CheckSize(int AWidth, int AHeight) const;
    // Negative sizes as 0, then within Constraints.
    void ConstrainSize(int& AWidth, int& AHeight) const;
    void DoMouseDown(Messages::TWMMouse& AMessage, TMouseButton AButton, TShiftState AShift);
    void DoMouseUp(Messages::TWMMouse& AMessage, TMouseButton AButton);

    TWinControl* FParent = nullptr;
    std::atomic<int> FLeft{0}, FTop{0}, FWidth{0}, FHeight{0};
    std::atomic<bool> FVisible{true}, FEnabled{true};
    Graphics::TColor FColor = Graphics::clWindow;
    std::string FText;
    std::string FHint;
    int FHelpContext = 0;
    TControlState FControlState;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    TControlStyle FControlStyle;
    TWndMethod FWindowProc;
    std::unique_ptr<TSizeConstraints> FConstraints;
    System::TNotifyEvent FOnClick;
    System::TNotifyEvent FOnDblClick;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TDragDropEvent FOnDragDrop;
};

// The control the mouse is captured for (a graphic control when its parent's
// window holds the capture on its behalf), null when none of ours.
TControl* GetCaptureControl();
// Captures the mouse for a control (null: releases it).
void SetCaptureControl(TControl* AControl);
// The windowed control behind a window, null for other windows.
TWinControl* FindControl(Windows::HWND AWindow);

namespace Detail {
// The graphic control its parent's window holds the capture for (class library only).
TControl*& CaptureControlSlot();
}  // namespace Detail

// ---------------------------------------------------------------------------
// TControlCanvas
// ---------------------------------------------------------------------------

// The canvas of a control.
//
// For a windowed control it draws through the window's own device context
// (GetDC), taken on the first drawing call and kept until FreeHandle, which the
// control calls when its window goes. That context draws into the top-level
// window's back buffer, clipped to the control and its parents. Drawing on the
// canvas of a control without a parent window raises EInvalidOperation
// "Control 'Name' has no parent window". A worker thread may draw through it
// while the main thread does not: callers that paint from several threads hold
// one lock of their own around their paints (the canvas's own Lock works too).
//
// For a graphic control it draws straight into its parent's context (the paint
// context during a paint), with (0, 0) moved to the control's corner and the
// clip narrowed to the control, so nothing lands outside it; the context gets
// its origin and clip back when the canvas lets go of it. Main thread only.
class TControlCanvas : public Graphics::TCanvas {
    TOVREN_CLASS(TControlCanvas, Graphics::TCanvas)
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* AControl);
    // Lets go of the device context (and gives a graphic control's parent
    // context back as it was); the next drawing call takes a new one.
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    friend class TGraphicControl;
    friend class TWinControl;
    // A graphic control's paint: draw onto ADC (its parent's paint context).
    void BeginGraphicPaint(Windows::HDC ADC);
    void EndGraphicPaint();
    void CreateGraphicHandle();

    TControl* FControl = nullptr;
    // Obtained with GetDC; ours to release.
    Windows::HWND FDCWindow = 0;
    Windows::HDC FWindowDC = 0;
    // Graphic controls draw into their parent's context, its origin moved to
    // the control's corner and its clip narrowed to the control; FSavedDC is
    // the context's state from before (SaveDC), 0 while nothing is changed.
    Windows::HDC FTargetDC = 0;
    int FSavedDC = 0;
    bool FInPaint = false;
};

// ---------------------------------------------------------------------------
// TGraphicControl
// ---------------------------------------------------------------------------

class TGraphicControl : public TControl {
    TOVREN_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(Classes::TComponent* AOwner);
    ~TGraphicControl() override;
    // Valid while painting, and for drawing at other times on the main thread.
    Graphics::TCanvas* Canvas() const { return FCanvas.get(); }
    virtual void Paint() {}
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetParent(TWinControl* AParent) override;

protected:
    void Dispatch(TMessage& AMessage) override;
    // WM_PAINT's WParam is the parent's device context (in the parent's coordinates).
    void WMPaint(TMessage& AMessage);

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// ---------------------------------------------------------------------------
// TWinControl
// ---------------------------------------------------------------------------

class TWinControl : public TControl {
    TOVREN_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(Classes::TComponent* AOwner);
    // Destroys the window and leaves the parent; the controls shown on it are
    // left without a parent (those it owns go with it through ownership).
    ~TWinControl() override;

    // The window, created on first need (the parent's first). Raises
    // EInvalidOperation "Control 'Name' has no parent window" for a control
    // that needs a parent window and has none.
    Windows::HWND Handle();
    bool HandleAllocated() const { return FHandle.load(std::memory_order_acquire) != 0; }
    void HandleNeeded();
    // Destroys the window (and its children's); it is made again on the next need.
    void DestroyHandle();

    // The controls shown on this one: graphic ones first (bottom to top), then windowed ones.
    int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    TControl* Controls(int AIndex) const;
    bool ContainsControl(const TControl* AControl) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // The topmost visible child control at a client point (enabled unless
    // AAllowDisabled; graphic only unless AAllowWinControls), null when none.
    TControl* ControlAtPos(const Windows::POINT& APos, bool AAllowDisabled, bool AAllowWinControls = false) const;
    // Paints the visible graphic children (from AFirst up) onto a paint context.
    void PaintControls(Windows::HDC ADC, TControl* AFirst);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetParent(TWinControl* AParent) override;
    Windows::POINT ClientOrigin() const override;
    bool Showing() const override;
    void Invalidate() override;
    void Update() override;
    void BringToFront() override;
    void GetChildren(const Classes::TGetChildProc& AProc, Classes::TComponent* ARoot) override;
    void Loaded() override;

protected:
    // Fills in what the window is made with: bounds, caption, style (WS_CHILD
    // and the parent's window for a control with a parent, WS_VISIBLE,
    // WS_DISABLED when the control's CM_ENABLEDCHANGED handling disabled it).
    virtual void CreateParams(Windows::TCreateParams& AParams);
    // CreateParams, then CreateWindowHandle; raises when no window comes of it.
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const Windows::TCreateParams& AParams);
    // CreateWnd, then the windows of the windowed children.
    virtual void CreateHandle();
    // Before the window is destroyed by DestroyHandle (release what uses it).
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // A control that can be a top-level window (forms) needs no parent window.
    virtual bool ParentWindowRequired() const { return true; }
    // Shows or hides the window as Visible says, creating it when the parent
    // has one (or, for a top-level window, when it is to show).
    void UpdateShowing();
    // The window's handler: every message the window gets, through WindowProc.
    void MainWndProc(TMessage& AMessage);

    void WndProc(TMessage& AMessage) override;
    void Dispatch(TMessage& AMessage) override;
    void DefaultHandler(TMessage& AMessage) override;
    // Paints the window itself (TCustomControl: Paint).
    virtual void PaintWindow(Windows::HDC ADC);
    // The window's last message (WM_NCDESTROY): the control lets go of the
    // handle and of its children's contexts here, and has no window after it.
    // A control that paints from another thread holds its paint lock around
    // this (calling inherited), so that a paint in progress never finds the
    // window gone halfway: its canvas would make a new window from that thread
    // and wait for the main thread, which would be waiting for the lock.
    virtual void WindowDestroyed();

    // WParam: a device context to paint on, or 0 for BeginPaint/EndPaint.
    void WMPaint(TMessage& AMessage);
    // Fills the client area with Color.
    void WMEraseBkgnd(TMessage& AMessage);
    // Takes the new client size as Width and Height (not while minimized).
    void WMSize(Messages::TWMSize& AMessage);
    void WMMove(Messages::TWMMove& AMessage);
    void WMCaptureChanged(TMessage& AMessage);
    // The track sizes from Constraints (0 leaves the window layer's default).
    void WMGetMinMaxInfo(TMessage& AMessage);
    void CMEnabledChanged(TMessage& AMessage);
    void CMVisibleChanged(TMessage& AMessage);
    // The window layer asks for the limits again (a top-level window's display hears them).
    void ConstraintsChanged() override;

private:
    friend class TControl;
    // Sends a mouse message on to the graphic child under the mouse (or the one
    // the capture is for); true when one took it.
    bool IsControlMouseMsg(Messages::TWMMouse& AMessage);
    void FreeChildCanvases();

    std::atomic<Windows::HWND> FHandle{0};
    std::vector<TControl*> FControls;     // graphic, bottom to top
    std::vector<TControl*> FWinControls;  // windowed, bottom to top
    // Set by this class's own CM_ENABLEDCHANGED handling, so a control that keeps
    // that message to itself keeps an enabled window.
    bool FWindowDisabled = false;
};

// ---------------------------------------------------------------------------
// TCustomControl
// ---------------------------------------------------------------------------

class TCustomControl : public TWinControl {
    TOVREN_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(Classes::TComponent* AOwner);
    ~TCustomControl() override;
    Graphics::TCanvas* Canvas() const { return FCanvas.get(); }
    // Draws the control on Canvas: from WM_PAINT, and whenever the control asks.
    virtual void Paint() {}

protected:
    void PaintWindow(Windows::HDC ADC) override;
    void DestroyWnd() override;
    void WindowDestroyed() override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

}  // namespace Controls

TOVREN_PUBLIC_END
