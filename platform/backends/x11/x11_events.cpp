// Turning X events into the backend's events. Window-manager state (bounds,
// map state, show state) is tracked by the window itself; input is translated here.
#include "platform/backends/x11/x11_internal.h"

namespace Windows::Backend::X11 {

unsigned ModifiersFromState(unsigned AState) {
    unsigned Result = 0;
    if (AState & ShiftMask) Result |= ModShift;
    if (AState & ControlMask) Result |= ModControl;
    if (AState & Mod1Mask) Result |= ModAlt;
    return Result;
}

// Presses are what the user does; releases may come from someone else's key
// bindings, and events another client sent are not the user at all.
void TX11Backend::NoteUserInput(TX11Window& AWindow, const XEvent& AEvent) {
    if (AEvent.xany.send_event) return;
    const Time When = AEvent.type == KeyPress ? AEvent.xkey.time : AEvent.xbutton.time;
    if (When == CurrentTime) return;
    FUserTime = When;
    AWindow.OnUserInput(When);
}

// The window manager asks whether we still take events: the same message goes
// back to the root window. Answered here, by the loop that takes the events,
// so that a program stuck elsewhere does not answer; the program itself never
// sees it. Flushed at once: whatever the program does next may take a while.
void TX11Backend::AnswerPing(const XClientMessageEvent& APing) {
    XEvent Answer{};
    Answer.xclient = APing;
    Answer.xclient.window = FRoot;
    XSendEvent(FDisplay, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &Answer);
    XFlush(FDisplay);
}

// Asked when one of our windows loses the focus: the server has sent the
// focus events of that change by the time it answers, so the focus moving to
// another of ours reads as ours here.
bool TX11Backend::FocusIsOurs() {
    ::Window Focus = None;
    int Revert = 0;
    XGetInputFocus(FDisplay, &Focus, &Revert);
    return Focus != None && Focus != PointerRoot && Find(Focus) != nullptr;
}

void TX11Backend::Translate(XEvent& AEvent) {
    TX11Window* Window = Find(AEvent.xany.window);
    if (!Window) return;
    if (AEvent.type == KeyPress || AEvent.type == ButtonPress) NoteUserInput(*Window, AEvent);
    TEvent Event;
    Event.Window = Window->Handle();
    Event.TimeMs = NowMs();
    switch (AEvent.type) {
        case ConfigureNotify:
            Window->OnConfigure(AEvent.xconfigure);
            break;
        case ReparentNotify:
            Window->OnReparent(AEvent.xreparent);
            break;
        case MapNotify:
            Window->OnMapChange(true);
            break;
        case UnmapNotify:
            Window->OnMapChange(false);
            break;
        case PropertyNotify:
            if (AEvent.xproperty.atom == FAtoms.WmState || AEvent.xproperty.atom == FAtoms.NetWmState)
                Window->RefreshShowState(AEvent.xproperty.atom);
            break;
        case Expose:
            Window->Presenter().OnExpose();
            Event.Kind = KindExpose;
            Event.Left = AEvent.xexpose.x;
            Event.Top = AEvent.xexpose.y;
            Event.Width = AEvent.xexpose.width;
            Event.Height = AEvent.xexpose.height;
            Push(Event);
            break;
        case DestroyNotify:
            // Ours are unregistered before we destroy them: this is someone
            // else's doing (xdotool windowclose, xkill -id, a window manager).
            if (AEvent.xdestroywindow.window != Window->XWindow()) break;
            Window->MarkGone();
            Event.Kind = TEventKind::Destroyed;
            Push(Event);
            break;
        case ClientMessage:
            if (AEvent.xclient.message_type != FAtoms.WmProtocols || AEvent.xclient.format != 32) break;
            if (Atom(AEvent.xclient.data.l[0]) == FAtoms.NetWmPing) {
                AnswerPing(AEvent.xclient);
            } else if (Atom(AEvent.xclient.data.l[0]) == FAtoms.WmDeleteWindow) {
                Event.Kind = TEventKind::CloseRequest;
                Push(Event);
            }
            break;
        case FocusIn:
        case FocusOut:
            // Focus that moves because a grab starts or ends (our own popup
            // menus take the keyboard) is not the window losing or gaining it;
            // nor is focus that only follows the pointer over the root.
            if (AEvent.xfocus.mode == NotifyGrab || AEvent.xfocus.mode == NotifyUngrab) break;
            if (AEvent.xfocus.detail == NotifyPointer || AEvent.xfocus.detail == NotifyPointerRoot ||
                AEvent.xfocus.detail == NotifyDetailNone)
                break;
        {
            const bool In = AEvent.type == FocusIn;
            // The program is active from the first of its windows getting the
            // focus until the focus is on none of them (another client's
            // window, None, PointerRoot): told before the window gets it and
            // after it loses it.
            if (In && !FActive) {
                FActive = true;
                Push(ActivationEvent(true));
            }
            if (Window->SetFocused(In)) {
                Event.Kind = TEventKind::Focus;
                Event.Pressed = In;
                Push(Event);
            }
            if (!In && FActive && !FocusIsOurs()) {
                FActive = false;
                Push(ActivationEvent(false));
            }
            break;
        }
        case KeyPress:
        case KeyRelease: {
            const TKeyInfo Key = TranslateKey(AEvent.xkey);
            if (Key.VirtualKey == 0 && Key.Char == 0) break;
            Event.Kind = TEventKind::Key;
            Event.Pressed = AEvent.type == KeyPress;
            Event.VirtualKey = Key.VirtualKey;
            Event.Char = Key.Char;
            Event.Modifiers = ModifiersFromState(AEvent.xkey.state);
            Event.X = AEvent.xkey.x;
            Event.Y = AEvent.xkey.y;
            Event.ScreenX = AEvent.xkey.x_root;
            Event.ScreenY = AEvent.xkey.y_root;
            Push(Event);
            break;
        }
        default:
            TranslatePointer(AEvent, *Window);
            break;
    }
}

void TX11Backend::TranslatePointer(XEvent& AEvent, TX11Window& AWindow) {
    TEvent Event;
    Event.Window = AWindow.Handle();
    Event.TimeMs = NowMs();
    switch (AEvent.type) {
        case MotionNotify: {
            // Only the latest position matters; a slow consumer should not
            // replay every step of a fast drag.
            XEvent Next;
            while (XEventsQueued(FDisplay, QueuedAlready) > 0) {
                XPeekEvent(FDisplay, &Next);
                if (Next.type != MotionNotify || Next.xmotion.window != AEvent.xmotion.window) break;
                XNextEvent(FDisplay, &AEvent);
            }
            const XMotionEvent& Motion = AEvent.xmotion;
            Event.Kind = TEventKind::MouseMove;
            Event.X = Motion.x;
            Event.Y = Motion.y;
            Event.ScreenX = Motion.x_root;
            Event.ScreenY = Motion.y_root;
            Event.Modifiers = ModifiersFromState(Motion.state);
            break;
        }
        case EnterNotify:
        case LeaveNotify: {
            // Entering tells where the pointer now is; leaving (also because
            // someone's grab started) ends hover and tracking above us.
            const XCrossingEvent& Crossing = AEvent.xcrossing;
            Event.Kind = AEvent.type == EnterNotify ? TEventKind::MouseMove : TEventKind::PointerLeave;
            Event.X = Crossing.x;
            Event.Y = Crossing.y;
            Event.ScreenX = Crossing.x_root;
            Event.ScreenY = Crossing.y_root;
            Event.Modifiers = ModifiersFromState(Crossing.state);
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& Button = AEvent.xbutton;
            // Buttons 4 to 7 are the wheel, which the window layer has no use for.
            if (Button.button < Button1 || Button.button > Button3) return;
            Event.Kind = AEvent.type == ButtonPress ? KindButtonPress : KindButtonRelease;
            Event.Button = int(Button.button);
            Event.X = Button.x;
            Event.Y = Button.y;
            Event.ScreenX = Button.x_root;
            Event.ScreenY = Button.y_root;
            Event.Modifiers = ModifiersFromState(Button.state);
            break;
        }
        default:
            return;
    }
    Push(Event);
}

}  // namespace Windows::Backend::X11
