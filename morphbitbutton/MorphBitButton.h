// TMorphBitButton: a bitmap button cut from a glyph strip (normal, highlighted
// and disabled images side by side) that cross-fades between its normal and its
// highlighted image by Percent, and shows its disabled image when disabled.
//
// Every change of Color, Glyph, HAlign, VAlign, Stretch or Enabled, and every
// WM_SIZE, rebuilds the three image frames (Loaded) and repaints at once; a change
// of Percent repaints only. Paints and rebuilds of one button never overlap: each
// holds the button's paint lock, so a worker thread may paint the button while
// the main thread rebuilds it.
//
// Animation: each button owns a TMorphThread whose run walks Percent one unit
// every 3 ms towards 100 (mouse over the button) or 0 (mouse gone), painting
// each step on the worker. Entering or leaving during a run only asks it to
// stop; ChangeMorph, at the end of every run, starts the next one towards where
// the mouse now is, so a button always settles at 100 with the mouse over it and
// at 0 without.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"
#include "frame/frame.h"
#include "platform/messages.h"
#include "thread/Tvthread.h"

#include "controlmenu/ControlMenu.h"
#include "morphbitbutton/Blend.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace MorphBitButton {

enum TButtonKind : uint8_t { bkCustom, bkSysMenu, bkClose, bkMinButton, bkMaxButton, bkHelp };
enum THAlign : uint8_t { haLeft, haCenter, haRight };
enum TVAlign : uint8_t { vaTop, vaCenter, vaBottom };

extern const Classes::TEnumInfo ButtonKindInfo;
extern const Classes::TEnumInfo HAlignInfo;
extern const Classes::TEnumInfo VAlignInfo;

class TMorphBitButton;

// The animation thread of one button: each run sets the button's Percent from
// where it is, one unit a step, to 100 (MorphTo true) or 0, pausing 3 ms after
// each step's paint and ending after the step in which a stop was requested.
class TMorphThread : public Tvthread::TNewThread {
    TOVREN_CLASS(TMorphThread, Tvthread::TNewThread)
public:
    explicit TMorphThread(Classes::TComponent* AOwner);
    ~TMorphThread() override;

    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;
    void Execute() override;

    TMorphBitButton* MorphBitButton() const { return FMorphBitButton.load(); }
    void SetMorphBitButton(TMorphBitButton* AValue) { FMorphBitButton.store(AValue); }
    bool MorphTo() const { return FMorphTo.load(); }
    void SetMorphTo(bool AValue) { FMorphTo.store(AValue); }

private:
    void AutoInitialize();

    // Written on the main thread, also during a run (MorphEnter while one is
    // active; the button's removal from its form), read once by each run.
    std::atomic<TMorphBitButton*> FMorphBitButton{nullptr};
    std::atomic<bool> FMorphTo{false};
};

class TMorphBitButton : public Controls::TCustomControl, public Forms::ISystemMenu {
    TOVREN_CLASS(TMorphBitButton, Controls::TCustomControl)
public:
    explicit TMorphBitButton(Classes::TComponent* AOwner);
    ~TMorphBitButton() override;

    // Cuts the glyph strip into the normal, highlighted and disabled frames.
    void Loaded() override;
    void Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) override;
    // Draws the blend of the normal and highlighted frames by Percent, or the
    // disabled frame on a Color background.
    void Paint() override;
    // A system-menu button's control menu stands in for its form's window menu (Alt+Space).
    Menus::TPopupMenu* SystemMenuPopup() override;

    Graphics::TColor Color() const { return FColor; }
    void SetColor(Graphics::TColor AValue);
    ::ControlMenu::TControlMenu* ControlMenu() const { return FControlMenu; }
    void SetControlMenu(::ControlMenu::TControlMenu* AValue);
    Graphics::TBitmap* Glyph() const { return FGlyph; }
    // Copies the bitmap; the caller keeps its own.
    void SetGlyph(Graphics::TBitmap* AValue);
    THAlign HAlign() const { return FHAlign; }
    void SetHAlign(THAlign AValue);
    TButtonKind Kind() const { return FKind; }
    // Stored only: the kind changes what a release does, not how the button looks.
    void SetKind(TButtonKind AValue) { FKind = AValue; }
    int Percent() const { return FPercent.load(std::memory_order_relaxed); }
    // 0 to 100; other values are ignored.
    void SetPercent(int AValue);
    int Speed() const { return FSpeed; }
    // Any value but 0, which is ignored.
    void SetSpeed(int AValue);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool AValue);
    TVAlign VAlign() const { return FVAlign; }
    void SetVAlign(TVAlign AValue);

    // Where an image of AWidth x AHeight lies in the control: its left column, and
    // its top row counted from the top (ABottomUp false) or its bottom row counted
    // from the bottom (ABottomUp true).
    void GetOffset(int& AX, int& AY, int AWidth, int AHeight, bool ABottomUp) const;
    // Called before every rebuild on a size change; does nothing.
    void GetBg() {}

    // Start a run towards 100 or 0; ThreadError when a run is active (MorphTo
    // is changed all the same).
    void MorphEnter();
    void MorphLeave();
    // End of every run (the morph thread's OnTerminate), on the main thread.
    void ChangeMorph(System::TObject* Sender);
    TMorphThread* MorphThread() const { return FMorphThread; }
    // Ends the animation for good: an active run is asked to stop and waited
    // for (ChangeMorph is not called), the morph thread is freed and the button
    // paints no more. The destructor begins with it. A derived class calls it
    // first in its own destructor: the morph worker calls the virtual Paint,
    // which must not meet a half-destroyed object.
    void StopMorph();
    // Whether the mouse is over the button, as the last enter or leave said.
    bool MouseOver() const { return FMouseOver; }

    // The frames of the last rebuild (null before the first).
    frame::TFrame* NormalFrame() const { return FNormal; }
    frame::TFrame* HighlightedFrame() const { return FHighlighted; }
    frame::TFrame* DisabledFrame() const { return FDisabled; }
    Windows::HWND OwnerWindow() const { return FOwnerWindow; }

protected:
    // Caption actions, by Kind, on every release of a mouse button over the
    // button (the press captured the pointer, so also a release elsewhere):
    //   bkCustom    OnClick
    //   bkSysMenu   the control menu's output menu, under the button
    //   bkClose     the owner form's Close
    //   bkMinButton an MDI child form minimized, else the whole application
    //   bkMaxButton the owner form maximized
    //   bkHelp      help for the nearest non-zero HelpContext from the button
    //               up through its parents; OnClick when there is none
    // Then OnMouseUp. Built with TOVREN_MORPH_CLICK_ACTIONS the actions run
    // from Click instead (left clicks only; OnMouseUp after the click).
#if TOVREN_MORPH_CLICK_ACTIONS
    void Click() override;
#else
    void MouseUp(Controls::TMouseButton AButton, Controls::TShiftState AShift, int X, int Y) override;
#endif
    // For bkSysMenu the owner form closes after OnDblClick. A press on the
    // button while its control menu is open closes the menu and comes on to the
    // button (as presses outside an open menu do): its click ends there, and with
    // the click before it, it makes the double click that closes the form.
    void DblClick() override;
    void WndProc(Messages::TMessage& AMessage) override;
    void CMEnabled(Messages::TMessage& AMessage);
    void WMSize(Messages::TMessage& AMessage);
    void MouseEnter(Messages::TMessage& AMessage);
    void MouseLeave(Messages::TMessage& AMessage);
    // The window's device context goes; no paint may be using it.
    void WindowDestroyed() override;
    // The forwarding window's procedure: every message goes to the default window
    // procedure of the owner's window, those carrying a system command as WM_SYSCOMMAND.
    void WNDProc(Messages::TMessage& AMessage);

    void AutoInitialize();
    void AutoDestroy();

private:
    // After Color, Glyph, HAlign, VAlign or Stretch changed: the frames again
    // (Loaded) and a paint; nothing while the owner's form file is read.
    void Reprepare();
    void CaptionAction();
    // The enabled picture at APercent composed straight into the canvas's
    // pixels when they are 32-bit 0x00RRGGBB (a window's back buffer): false,
    // drawing nothing, for other pixels.
    bool PaintDirect(unsigned APercent);
    // The owner as a form; EInvalidOperation naming the button when it is not one.
    Forms::TCustomForm& OwnerForm() const;

    TMorphThread* FMorphThread = nullptr;
    bool FMouseOver = false;
    // A press on the button closed its control menu; until that press's release.
    bool FMenuClosedHere = false;
    // Set under the paint lock when the animation ends for good: no paint after it.
    bool FDestroying = false;
    unsigned FPreparations = 0;  // times Loaded has prepared the frames
    bool FPreparing = false;     // Loaded is making the frames
    Graphics::TColor FColor = Graphics::clBlack;
    ::ControlMenu::TControlMenu* FControlMenu = nullptr;
    Graphics::TBitmap* FGlyph = nullptr;
    THAlign FHAlign = haLeft;
    TButtonKind FKind = bkCustom;
    std::atomic<int> FPercent{0};
    int FSpeed = 0;
    bool FStretch = false;
    TVAlign FVAlign = vaTop;
    frame::TFrame* FDisabled = nullptr;
    frame::TFrame* FNormal = nullptr;
    frame::TFrame* FHighlighted = nullptr;
    Windows::HWND FOwnerWindow = 0;
    Windows::HWND FForwardingWindow = 0;
    // Held by every paint and rebuild of this button.
    std::recursive_mutex FPaintLock;
};

// Puts TMorphBitButton on the palette page "Lustrel".
void Register();

// The unit's start and end: while it is initialised, form files find TMorphBitButton by
// name. A program that links the unit initialises it when it starts (a static
// initialiser); a package initialises it when it is loaded.
void Initialization();
void Finalization();

}  // namespace MorphBitButton

TOVREN_PUBLIC_END
