// The Wayland backend's input: the seat's pointer and keyboard, the cursor,
// key repeat.
//
//   protocol event               what the window layer hears
//   ---------------------------  --------------------------------------------
//   pointer enter / motion       MouseMove (surface coordinates; screen ones
//                                from the window's position as the layer has it)
//   pointer leave                PointerLeave
//   button (left, middle, right) ButtonPress / ButtonRelease; other buttons nothing
//   keyboard enter / leave       Focus (true / false); leaving stops the repeat;
//                                Activation when the first of our surfaces gets
//                                the keyboard, or the last leaves it to nobody
//                                or another client (settled once a read is handled)
//   key                          Key: the virtual key of the key's unshifted
//                                symbol (the keypad's as Num Lock makes it), the
//                                character it types; held keys that repeat send
//                                a press every 1/rate s after the delay
//   modifiers                    the Modifiers of every later event
#include "platform/backends/wayland/wayland_internal.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/backends/keysyms_internal.h"

namespace Windows::Backend::Wayland {

namespace {

template <typename... TArgs>
void IgnoreEvent(void*, TArgs...) {}

// Wheel and frame events mean nothing to the window layer.
const wl_pointer_listener PointerListener = [] {
    wl_pointer_listener L{};
    L.enter = &TWaylandInput::OnPointerEnter;
    L.leave = &TWaylandInput::OnPointerLeave;
    L.motion = &TWaylandInput::OnPointerMotion;
    L.button = &TWaylandInput::OnPointerButton;
    L.axis = &IgnoreEvent<wl_pointer*, uint32_t, uint32_t, wl_fixed_t>;
    L.frame = &IgnoreEvent<wl_pointer*>;
    L.axis_source = &IgnoreEvent<wl_pointer*, uint32_t>;
    L.axis_stop = &IgnoreEvent<wl_pointer*, uint32_t, uint32_t>;
    L.axis_discrete = &IgnoreEvent<wl_pointer*, uint32_t, int32_t>;
    return L;
}();

const wl_keyboard_listener KeyboardListener = {
    &TWaylandInput::OnKeymap, &TWaylandInput::OnKeyboardEnter, &TWaylandInput::OnKeyboardLeave,
    &TWaylandInput::OnKey,    &TWaylandInput::OnModifiers,     &TWaylandInput::OnRepeatInfo,
};

// The window a surface belongs to (its user data); null for a surface that
// is gone or not a window's.
TWaylandWindow* WindowOf(wl_surface* ASurface) {
    return ASurface ? static_cast<TWaylandWindow*>(wl_surface_get_user_data(ASurface)) : nullptr;
}

int ButtonOf(uint32_t ACode) {
    switch (ACode) {
        case BTN_LEFT: return 1;
        case BTN_MIDDLE: return 2;
        case BTN_RIGHT: return 3;
        default: return 0;
    }
}

// Cursor names of the freedesktop themes, best first, for each TCursorShape;
// libwayland-cursor has the last of each built in when no theme is installed.
constexpr const char* CursorNames[CursorShapeCount][3] = {
    {"default", "left_ptr", nullptr},                           // Arrow
    {"nwse-resize", "size_fdiag", "bottom_right_corner"},       // SizeNWSE
    {"nesw-resize", "size_bdiag", "bottom_left_corner"},        // SizeNESW
    {"ew-resize", "sb_h_double_arrow", "right_side"},           // SizeWE
    {"ns-resize", "sb_v_double_arrow", "bottom_side"},          // SizeNS
    {"move", "fleur", "grabbing"},                              // SizeAll
    {"w-resize", "left_side", nullptr},                         // Left
    {"e-resize", "right_side", nullptr},                        // Right
    {"n-resize", "top_side", nullptr},                          // Top
    {"s-resize", "bottom_side", nullptr},                       // Bottom
    {"nw-resize", "top_left_corner", nullptr},                  // TopLeft
    {"ne-resize", "top_right_corner", nullptr},                 // TopRight
    {"sw-resize", "bottom_left_corner", nullptr},               // BottomLeft
    {"se-resize", "bottom_right_corner", nullptr},              // BottomRight
};

}  // namespace

void TWaylandInput::SetSeat(wl_seat* ASeat, uint32_t ACapabilities) {
    if (ASeat != FSeat) {
        ReleaseDevices();
        FSeat = ASeat;
    }
    if (!FSeat) return;
    const bool Lost = FOwner.Lost();
    if ((ACapabilities & WL_SEAT_CAPABILITY_POINTER) && !FPointer && !Lost) {
        FPointer = wl_seat_get_pointer(FSeat);
        wl_pointer_add_listener(FPointer, &PointerListener, this);
    } else if (!(ACapabilities & WL_SEAT_CAPABILITY_POINTER) && FPointer) {
        if (FPointerWindow) {
            TEvent Leave = PointerEvent(TEventKind::PointerLeave);
            FOwner.Push(Leave);
        }
        wl_pointer_destroy(FPointer);
        FPointer = nullptr;
        FPointerWindow = nullptr;
        FButtons = 0;
    }
    if ((ACapabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !FKeyboard && !Lost) {
        FKeyboard = wl_seat_get_keyboard(FSeat);
        wl_keyboard_add_listener(FKeyboard, &KeyboardListener, this);
    } else if (!(ACapabilities & WL_SEAT_CAPABILITY_KEYBOARD) && FKeyboard) {
        wl_keyboard_destroy(FKeyboard);
        FKeyboard = nullptr;
        FKeyWindow = nullptr;
        StopRepeat();
    }
}

void TWaylandInput::ReleaseDevices() {
    if (FPointer) wl_pointer_destroy(FPointer);
    if (FKeyboard) wl_keyboard_destroy(FKeyboard);
    if (FCursorSurface) wl_surface_destroy(FCursorSurface);
    if (FCursorTheme) wl_cursor_theme_destroy(FCursorTheme);
    if (FKeyState) xkb_state_unref(FKeyState);
    if (FKeymap) xkb_keymap_unref(FKeymap);
    if (FXkb) xkb_context_unref(FXkb);
    FPointer = nullptr;
    FKeyboard = nullptr;
    FCursorSurface = nullptr;
    FCursorTheme = nullptr;
    FCursorShown = -1;
    FKeyState = nullptr;
    FKeymap = nullptr;
    FXkb = nullptr;
    FPointerWindow = FKeyWindow = FPressWindow = FArmedWindow = nullptr;
    FButtons = 0;
    FPressSerial = 0;
    StopRepeat();
}

void TWaylandInput::Forget(TWaylandWindow* AWindow) {
    if (FPointerWindow == AWindow) {
        FPointerWindow = nullptr;
        FButtons = 0;
    }
    if (FKeyWindow == AWindow) {
        FKeyWindow = nullptr;
        StopRepeat();
    }
    if (FPressWindow == AWindow) FPressWindow = nullptr;
    if (FArmedWindow == AWindow) FArmedWindow = nullptr;
}

std::optional<POINT> TWaylandInput::PointerScreenPos() const {
    if (!FPointerWindow) return std::nullopt;
    const POINT Origin = FPointerWindow->Origin();
    return POINT{Origin.x + FPointerX, Origin.y + FPointerY};
}

unsigned TWaylandInput::Modifiers() const {
    if (!FKeyState) return 0;
    unsigned Result = 0;
    if (xkb_state_mod_name_is_active(FKeyState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0) Result |= ModShift;
    if (xkb_state_mod_name_is_active(FKeyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0) Result |= ModControl;
    if (xkb_state_mod_name_is_active(FKeyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0) Result |= ModAlt;
    return Result;
}

void TWaylandInput::AddPointer(TEvent& AEvent) const {
    AEvent.X = FPointerX;
    AEvent.Y = FPointerY;
    if (const std::optional<POINT> Screen = PointerScreenPos()) {
        AEvent.ScreenX = Screen->x;
        AEvent.ScreenY = Screen->y;
    }
}

TEvent TWaylandInput::PointerEvent(TEventKind AKind) const {
    TEvent Event = WindowEvent(AKind, FPointerWindow ? FPointerWindow->Handle() : 0);
    AddPointer(Event);
    Event.Modifiers = Modifiers();
    return Event;
}

// --- the pointer -------------------------------------------------------------

void TWaylandInput::OnPointerEnter(void* AData, wl_pointer*, uint32_t ASerial, wl_surface* ASurface, wl_fixed_t AX,
                                   wl_fixed_t AY) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    Self->FPointerWindow = WindowOf(ASurface);
    Self->FEnterSerial = ASerial;
    Self->FCursorShown = -1;
    if (!Self->FPointerWindow) return;
    Self->FPointerX = wl_fixed_to_int(AX);
    Self->FPointerY = wl_fixed_to_int(AY);
    Self->ApplyCursor();
    Self->FOwner.Push(Self->PointerEvent(TEventKind::MouseMove));
}

void TWaylandInput::OnPointerLeave(void* AData, wl_pointer*, uint32_t, wl_surface* ASurface) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    TWaylandWindow* Window = WindowOf(ASurface);
    if (Window && Window == Self->FPointerWindow) Self->FOwner.Push(Self->PointerEvent(TEventKind::PointerLeave));
    Self->FPointerWindow = nullptr;
    // Buttons let go elsewhere are never reported to us.
    Self->FButtons = 0;
}

void TWaylandInput::OnPointerMotion(void* AData, wl_pointer*, uint32_t, wl_fixed_t AX, wl_fixed_t AY) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    if (!Self->FPointerWindow) return;
    Self->FPointerX = wl_fixed_to_int(AX);
    Self->FPointerY = wl_fixed_to_int(AY);
    Self->FOwner.Push(Self->PointerEvent(TEventKind::MouseMove));
}

void TWaylandInput::OnPointerButton(void* AData, wl_pointer*, uint32_t ASerial, uint32_t, uint32_t AButton,
                                    uint32_t AState) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    const int Button = ButtonOf(AButton);
    const bool Pressed = AState == WL_POINTER_BUTTON_STATE_PRESSED;
    Self->FPointerWasLast = true;
    if (Pressed) {
        Self->FPressSerial = ASerial;
        Self->FPressWindow = Self->FPointerWindow;
    }
    if (!Button || !Self->FPointerWindow) return;
    const unsigned Bit = 1u << (Button - 1);
    if (Pressed) {
        Self->FButtons |= Bit;
        // Move or Size chosen from the window's menu: this press is the compositor's.
        if (Self->FArmedWindow == Self->FPointerWindow) {
            TWaylandWindow* Window = Self->FArmedWindow;
            const bool Move = Self->FArmedMove;
            Self->Disarm();
            if (xdg_toplevel* Toplevel = Window->Toplevel(); Toplevel && Self->FSeat) {
                if (Move)
                    xdg_toplevel_move(Toplevel, Self->FSeat, ASerial);
                else
                    xdg_toplevel_resize(Toplevel, Self->FSeat, ASerial, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT);
                Self->FOwner.Flush();
            }
            Self->FButtons &= ~Bit;
            // The window layer's keyboard size loop runs meanwhile: a click
            // ends it. A move has no loop of ours, and the click is nobody's.
            if (!Move) {
                TEvent Event = Self->PointerEvent(TEventKind::ButtonPress);
                Event.Button = Button;
                Self->FOwner.Push(Event);
                Event.Kind = TEventKind::ButtonRelease;
                Self->FOwner.Push(Event);
            }
            return;
        }
    } else {
        if (!(Self->FButtons & Bit)) return;  // its press went elsewhere
        Self->FButtons &= ~Bit;
    }
    TEvent Event = Self->PointerEvent(Pressed ? TEventKind::ButtonPress : TEventKind::ButtonRelease);
    Event.Button = Button;
    Self->FOwner.Push(Event);
}

uint32_t TWaylandInput::HeldPressSerial(TWaylandWindow* AWindow, int AButton) const {
    if (AButton < 1 || AButton > 3 || !(FButtons & (1u << (AButton - 1)))) return 0;
    return AWindow == FPressWindow ? FPressSerial : 0;
}

void TWaylandInput::HandOverPress(int AButton) {
    if (AButton < 1 || AButton > 3 || !(FButtons & (1u << (AButton - 1)))) return;
    FButtons &= ~(1u << (AButton - 1));
    TEvent Event = PointerEvent(TEventKind::ButtonRelease);
    Event.Button = AButton;
    if (!Event.Window && FPressWindow) Event.Window = FPressWindow->Handle();
    FOwner.Push(Event);
}

void TWaylandInput::ArmPress(TWaylandWindow* AWindow, bool AMove) {
    FArmedWindow = AWindow;
    FArmedMove = AMove;
    ApplyCursor();
}

void TWaylandInput::Disarm() {
    if (!FArmedWindow) return;
    FArmedWindow = nullptr;
    ApplyCursor();
}

// --- the cursor --------------------------------------------------------------

void TWaylandInput::CursorChanged(TWaylandWindow* AWindow) {
    if (AWindow == FPointerWindow) ApplyCursor();
}

void TWaylandInput::ApplyCursor() {
    if (!FPointer || !FPointerWindow) return;
    // The move cursor says that the next press moves the window.
    const int Shape = int(FArmedWindow == FPointerWindow && FArmedMove ? TCursorShape::SizeAll
                          : FArmedWindow == FPointerWindow ? TCursorShape::BottomRight
                                                           : FPointerWindow->Cursor());
    if (Shape == FCursorShown) return;
    if (!FCursorTheme) {
        const char* Theme = std::getenv("XCURSOR_THEME");
        const char* SizeText = std::getenv("XCURSOR_SIZE");
        const int Size = SizeText && std::atoi(SizeText) > 0 ? std::atoi(SizeText) : 24;
        FCursorTheme = wl_cursor_theme_load(Theme, Size, FOwner.Shm());
        if (!FCursorTheme) return;
        FCursorSurface = wl_compositor_create_surface(FOwner.Compositor());
    }
    wl_cursor* Cursor = nullptr;
    for (const char* Name : CursorNames[Shape])
        if (Name && (Cursor = wl_cursor_theme_get_cursor(FCursorTheme, Name))) break;
    if (!Cursor) Cursor = wl_cursor_theme_get_cursor(FCursorTheme, "left_ptr");
    if (!Cursor || Cursor->image_count == 0) return;
    wl_cursor_image* Image = Cursor->images[0];
    wl_buffer* Buffer = wl_cursor_image_get_buffer(Image);
    if (!Buffer) return;
    wl_pointer_set_cursor(FPointer, FEnterSerial, FCursorSurface, int32_t(Image->hotspot_x),
                          int32_t(Image->hotspot_y));
    wl_surface_attach(FCursorSurface, Buffer, 0, 0);
    wl_surface_damage(FCursorSurface, 0, 0, int32_t(Image->width), int32_t(Image->height));
    wl_surface_commit(FCursorSurface);
    FCursorShown = Shape;
    FOwner.Flush();
}

// --- the keyboard ------------------------------------------------------------

void TWaylandInput::OnKeymap(void* AData, wl_keyboard*, uint32_t AFormat, int32_t AFd, uint32_t ASize) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    struct TCloser {
        int Fd;
        ~TCloser() { close(Fd); }
    } Closer{AFd};
    if (AFormat != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || ASize == 0) return;
    void* Map = mmap(nullptr, ASize, PROT_READ, MAP_PRIVATE, AFd, 0);
    if (Map == MAP_FAILED) return;
    if (!Self->FXkb) Self->FXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The text ends with a NUL within the size given.
    xkb_keymap* Keymap =
        Self->FXkb ? xkb_keymap_new_from_buffer(Self->FXkb, static_cast<const char*>(Map), ASize - 1,
                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                   : nullptr;
    munmap(Map, ASize);
    if (!Keymap) {
        std::fprintf(stderr, "tovren wayland: the compositor's keymap does not compile; keys are ignored\n");
        return;
    }
    if (Self->FKeyState) xkb_state_unref(Self->FKeyState);
    if (Self->FKeymap) xkb_keymap_unref(Self->FKeymap);
    Self->FKeymap = Keymap;
    Self->FKeyState = xkb_state_new(Keymap);
}

void TWaylandInput::OnKeyboardEnter(void* AData, wl_keyboard*, uint32_t, wl_surface* ASurface, wl_array*) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    Self->FKeyWindow = WindowOf(ASurface);
    if (!Self->FKeyWindow) return;
    Self->FLeft = false;
    if (!Self->FActive) {
        Self->FActive = true;
        Self->FOwner.Push(ActivationEvent(true));
    }
    TEvent Event = WindowEvent(TEventKind::Focus, Self->FKeyWindow->Handle());
    Event.Pressed = true;
    Self->FOwner.Push(Event);
}

void TWaylandInput::OnKeyboardLeave(void* AData, wl_keyboard*, uint32_t, wl_surface* ASurface) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    Self->StopRepeat();
    TWaylandWindow* Window = WindowOf(ASurface);
    if (Window && Window == Self->FKeyWindow) {
        TEvent Event = WindowEvent(TEventKind::Focus, Window->Handle());
        Event.Pressed = false;
        Self->FOwner.Push(Event);
    }
    Self->FKeyWindow = nullptr;
    Self->FLeft = true;
}

void TWaylandInput::SettleActivation() {
    if (!FLeft) return;
    FLeft = false;
    if (FKeyWindow || !FActive) return;
    FActive = false;
    FOwner.Push(ActivationEvent(false));
}

void TWaylandInput::OnKey(void* AData, wl_keyboard*, uint32_t, uint32_t, uint32_t AKey, uint32_t AState) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    const bool Pressed = AState == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (Pressed) Self->FPointerWasLast = false;
    // Escape takes back a Move chosen and not yet begun, and that press of it
    // is the mode's, not the window's. Size runs the window layer's keyboard
    // loop too, which Escape or Enter ends: they end the mode with it.
    if (Pressed && Self->FArmedWindow) {
        if (Self->FArmedMove && AKey == KEY_ESC) {
            Self->Disarm();
            return;
        }
        if (!Self->FArmedMove && (AKey == KEY_ESC || AKey == KEY_ENTER || AKey == KEY_KPENTER)) Self->Disarm();
    }
    if (Pressed) {
        const bool Repeats = Self->FKeymap && Self->FRepeatRate > 0 && xkb_keymap_key_repeats(Self->FKeymap, AKey + 8);
        Self->FRepeatKey = Repeats ? AKey : 0;
        Self->FRepeatNext = NowMs() + uint64_t(Self->FRepeatDelay);
    } else if (AKey == Self->FRepeatKey) {
        Self->StopRepeat();
    }
    Self->PushKey(AKey, Pressed);
}

void TWaylandInput::PushKey(uint32_t AKey, bool APressed) {
    if (!FKeyWindow || !FKeyState) return;
    const xkb_keycode_t Code = AKey + 8;
    const xkb_keysym_t Effective = xkb_state_key_get_one_sym(FKeyState, Code);
    // The key itself, not what Shift makes of it (Shift+1 is still the 1 key),
    // except on the keypad, where Num Lock decides between digit and cursor key.
    const xkb_keysym_t* Syms = nullptr;
    const xkb_layout_index_t Layout = xkb_state_key_get_layout(FKeyState, Code);
    const int Count = xkb_keymap_key_get_syms_by_level(FKeymap, Code, Layout == XKB_LAYOUT_INVALID ? 0 : Layout, 0,
                                                       &Syms);
    const xkb_keysym_t Base = Count > 0 ? Syms[0] : Effective;
    const bool Keypad = Effective >= XKB_KEY_KP_Space && Effective <= XKB_KEY_KP_9;
    TEvent Event = WindowEvent(TEventKind::Key, FKeyWindow->Handle());
    Event.Pressed = APressed;
    Event.VirtualKey = VirtualKeyOfKeysym(Keypad ? Effective : Base);
    if (Event.VirtualKey == 0) Event.VirtualKey = VirtualKeyOfKeysym(Effective);
    if (APressed && Effective != XKB_KEY_Delete && Effective != XKB_KEY_KP_Delete)
        Event.Char = xkb_state_key_get_utf32(FKeyState, Code);
    if (Event.VirtualKey == 0 && Event.Char == 0) return;
    Event.Modifiers = Modifiers();
    if (FPointerWindow == FKeyWindow) AddPointer(Event);
    FOwner.Push(Event);
}

void TWaylandInput::OnModifiers(void* AData, wl_keyboard*, uint32_t, uint32_t ADepressed, uint32_t ALatched,
                                uint32_t ALocked, uint32_t AGroup) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    if (Self->FKeyState) xkb_state_update_mask(Self->FKeyState, ADepressed, ALatched, ALocked, 0, 0, AGroup);
}

void TWaylandInput::OnRepeatInfo(void* AData, wl_keyboard*, int32_t ARate, int32_t ADelay) {
    auto* Self = static_cast<TWaylandInput*>(AData);
    Self->FRepeatRate = ARate > 0 ? ARate : 0;
    Self->FRepeatDelay = ADelay > 0 ? ADelay : 0;
    if (Self->FRepeatRate == 0) Self->StopRepeat();
}

int TWaylandInput::RepeatDueInMs() const {
    if (!FRepeatKey || !FKeyWindow) return -1;
    const uint64_t Now = NowMs();
    return FRepeatNext <= Now ? 0 : int(FRepeatNext - Now);
}

void TWaylandInput::Repeat() {
    if (!FRepeatKey || !FKeyWindow || FRepeatRate <= 0) return;
    const uint64_t Now = NowMs();
    const uint64_t Interval = std::max<uint64_t>(1, 1000 / uint64_t(FRepeatRate));
    // A program that was busy gets one repeat, not the ones it missed.
    if (FRepeatNext > Now) return;
    PushKey(FRepeatKey, true);
    FRepeatNext += Interval;
    if (FRepeatNext <= Now) FRepeatNext = Now + Interval;
}

}  // namespace Windows::Backend::Wayland
