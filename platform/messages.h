// Window messages: the message record every window procedure receives, the
// message numbers (with the values the components were written against), the
// system-command, mouse-key and virtual-key codes, and the class library's own
// control messages. Everything here is also visible as Windows::..., since the
// platform functions take and send these values.
#pragma once

#include "platform/user.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Messages {

using Windows::BOOL;
using Windows::DWORD;
using Windows::LONG;
using Windows::LPARAM;
using Windows::LRESULT;
using Windows::UINT;
using Windows::WORD;
using Windows::WPARAM;

// What a window's handler receives. Result is what SendMessageA returns; it
// starts at 0 for every message.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// ---- packing two 16-bit values into one parameter ---------------------------

inline constexpr WORD LOWORD(uintptr_t AValue) { return WORD(AValue & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t AValue) { return WORD((AValue >> 16) & 0xFFFF); }
// Coordinates are signed: a point left of or above a window's client area is negative.
inline constexpr int GET_X_LPARAM(LPARAM AValue) { return int(int16_t(LOWORD(uintptr_t(AValue)))); }
inline constexpr int GET_Y_LPARAM(LPARAM AValue) { return int(int16_t(HIWORD(uintptr_t(AValue)))); }
inline constexpr LPARAM MAKELPARAM(int ALow, int AHigh) {
    return LPARAM(uint32_t(uint16_t(ALow)) | (uint32_t(uint16_t(AHigh)) << 16));
}
inline constexpr WPARAM MAKEWPARAM(int ALow, int AHigh) { return WPARAM(uint32_t(MAKELPARAM(ALow, AHigh))); }

// ---- window messages ---------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
// LParam: const Windows::TCreateWindowInfo* (the new handle and the creation parameters).
// WM_CREATE with Result -1 makes CreateWindowExA fail (the window is destroyed again).
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
// LParam: client origin relative to the parent's client area (screen for top-level windows).
constexpr UINT WM_MOVE = 0x0003;
// WParam: SIZE_...; LParam: new client width (low word) and height (high word).
constexpr UINT WM_SIZE = 0x0005;
// WParam: WA_INACTIVE, WA_ACTIVE or WA_CLICKACTIVE. Sent to top-level windows.
constexpr UINT WM_ACTIVATE = 0x0006;
// WParam: the window that lost (WM_SETFOCUS) or gets (WM_KILLFOCUS) the focus, or 0.
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
// WParam: TRUE when the window was enabled, FALSE when disabled.
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
// LParam: const char* (the new text). DefWindowProcA stores it.
constexpr UINT WM_SETTEXT = 0x000C;
// WParam: buffer size in chars; LParam: char* buffer. Result: chars copied.
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// WParam: the exit code. Never sent to a window; GetMessageA returns FALSE for it.
constexpr UINT WM_QUIT = 0x0012;
// WParam: the HDC to erase with (the one BeginPaint returns). Result non-zero: erased.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
// WParam: TRUE when shown, FALSE when hidden.
constexpr UINT WM_SHOWWINDOW = 0x0018;
// WParam: TRUE when the program got the display's focus, FALSE when it went to another program.
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
// WParam: the window under the pointer; LParam: MAKELPARAM(its WM_NCHITTEST
// code, the mouse message on its way). Sent before each mouse message that
// goes by position. DefWindowProcA shows the sizing arrows on the edges and
// corners (HTLEFT .. HTBOTTOMRIGHT) and the arrow elsewhere (Result TRUE).
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
// LParam: a MINMAXINFO (user.h) to fill in. Sent to a top-level window
// before its size changes in the move/size loop or by the display, whenever
// SetWindowPos changes its size or has SWP_FRAMECHANGED, and as it is made and
// shown; the track sizes go on to the display as the window's size limits.
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
// WParam: ICON_BIG, ICON_SMALL or ICON_SMALL2. Result: the HICON WM_SETICON last
// set for that size (ICON_SMALL2: the small one, else the big one), 0 when none.
constexpr UINT WM_GETICON = 0x007F;
// WParam: ICON_BIG or ICON_SMALL; LParam: the HICON (0 removes it). Result: the
// icon set before. The window keeps the handle but does not own it: whoever
// made the icon destroys it, not before the window stops using it.
// DefWindowProcA hands a top-level window's icon (the big one, else the small
// one) to the display; a bad icon handle changes nothing and returns 0.
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
// Sent with the pointer in screen coordinates (LParam, GET_X_LPARAM /
// GET_Y_LPARAM) to the window under it, before each mouse message that goes
// by position (not to a capture). Result: an HT... code. HTCLIENT (what
// DefWindowProcA answers) lets the message through as it is; HTTRANSPARENT
// asks the parent instead; any other code turns the message into its WM_NC...
// twin (WParam: the code; LParam: the pointer in screen coordinates), and the
// window's WM_SETCURSOR carries the code.
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
// The mouse messages of the parts of a window that are not its client area
// (see WM_NCHITTEST). DefWindowProcA: a left press on HTCAPTION moves the
// window with the pointer (WM_SYSCOMMAND SC_MOVE | HTCAPTION), on an edge or
// corner sizes it (SC_SIZE | WMSZ_...); a left double click on HTCAPTION
// maximizes the window, or restores it when it is maximized.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;

// WM_NCHITTEST's answers.
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// The edge or corner that SC_SIZE | WMSZ_... sizes from (HTLEFT .. HTBOTTOMRIGHT less 9).
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

constexpr UINT WM_KEYFIRST = 0x0100;
// WParam: the virtual key (VK_...). LParam: repeat count in bits 0..15, bit 29
// set while Alt is down, bits 30 and 31 set for key releases.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
// WParam: the character (a Unicode code point). Made by TranslateMessage from a key press.
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0108;

constexpr UINT WM_INITDIALOG = 0x0110;
// WParam: low word the command identifier, high word the notification code; LParam: the control.
constexpr UINT WM_COMMAND = 0x0111;
// WParam: SC_... (the low four bits are ignored, except that SC_MOVE | HTCAPTION
// and SC_SIZE | WMSZ_... while the left button is down move or size the
// window with the pointer); LParam: screen point for mouse-chosen commands.
constexpr UINT WM_SYSCOMMAND = 0x0112;
// WParam: the timer identifier.
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_UNINITMENUPOPUP = 0x0125;

constexpr UINT WM_MOUSEFIRST = 0x0200;
// WParam: MK_... flags; LParam: the pointer in client coordinates (GET_X_LPARAM, GET_Y_LPARAM).
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
// LParam: the window that takes the capture (0 when released). Sent to the window losing it.
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

// Ours: the display destroyed a top-level window from outside (another program
// did). Sent to the window before the window layer destroys it and its
// children; nothing can be shown in it any more.
constexpr UINT WM_DISPLAYDESTROYED = 0x03F0;
// Ours: posted to a top-level window once the display has put its first frame
// on the screen (GetWindowFramesShown went from 0 to 1). Nothing handles it by
// default; it is there so that a message loop wakes and runs its idle work
// once the window is visible (the display showing a window sends no other
// message when its picture was painted before).
constexpr UINT WM_FRAMESHOWN = 0x03F1;

// First message number free for a window class's own use, and for an application's.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SIZE WParam.
// WM_SETICON / WM_GETICON sizes.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WPARAM ICON_SMALL2 = 2;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE WParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// ---- system commands (WM_SYSCOMMAND WParam) ----------------------------------

constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_SEPARATOR = 0xF00F;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_ARRANGE = 0xF110;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_HOTKEY = 0xF150;
constexpr WPARAM SC_DEFAULT = 0xF160;
constexpr WPARAM SC_MONITORPOWER = 0xF170;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;
constexpr WPARAM SC_ICON = SC_MINIMIZE;
constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;

// ---- mouse-message key flags (WParam of mouse messages) ----------------------

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// ---- virtual keys --------------------------------------------------------------
// Letters and digits are their upper-case ASCII codes ('A' .. 'Z', '0' .. '9').

constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;  // Alt
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;  // Page Up
constexpr UINT VK_NEXT = 0x22;   // Page Down
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD1 = 0x61;
constexpr UINT VK_NUMPAD2 = 0x62;
constexpr UINT VK_NUMPAD3 = 0x63;
constexpr UINT VK_NUMPAD4 = 0x64;
constexpr UINT VK_NUMPAD5 = 0x65;
constexpr UINT VK_NUMPAD6 = 0x66;
constexpr UINT VK_NUMPAD7 = 0x67;
constexpr UINT VK_NUMPAD8 = 0x68;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_F13 = 0x7C;
constexpr UINT VK_F14 = 0x7D;
constexpr UINT VK_F15 = 0x7E;
constexpr UINT VK_F16 = 0x7F;
constexpr UINT VK_F17 = 0x80;
constexpr UINT VK_F18 = 0x81;
constexpr UINT VK_F19 = 0x82;
constexpr UINT VK_F20 = 0x83;
constexpr UINT VK_F21 = 0x84;
constexpr UINT VK_F22 = 0x85;
constexpr UINT VK_F23 = 0x86;
constexpr UINT VK_F24 = 0x87;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;

// ---- the class library's control messages -------------------------------------
// The window layer itself sends CM_MOUSEENTER and CM_MOUSELEAVE (LParam 0); the
// rest are for the class library's controls to send among themselves.

constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
// Sent to the top of a control tree (the form) when F1 is pressed on a control
// of it; LParam: that control (a Controls::TControl*).
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;

// ---- typed views of a TMessage -------------------------------------------------

// WM_SIZE.
struct TWMSize {
    explicit TWMSize(TMessage& AMessage) : Message(AMessage) {}
    WPARAM SizeType() const { return Message.WParam; }
    int Width() const { return LOWORD(uintptr_t(Message.LParam)); }
    int Height() const { return HIWORD(uintptr_t(Message.LParam)); }
    TMessage& Message;
};

// WM_MOVE.
struct TWMMove {
    explicit TWMMove(TMessage& AMessage) : Message(AMessage) {}
    int XPos() const { return GET_X_LPARAM(Message.LParam); }
    int YPos() const { return GET_Y_LPARAM(Message.LParam); }
    TMessage& Message;
};

// WM_MOUSEMOVE and the button messages.
struct TWMMouse {
    explicit TWMMouse(TMessage& AMessage) : Message(AMessage) {}
    WPARAM Keys() const { return Message.WParam; }
    int XPos() const { return GET_X_LPARAM(Message.LParam); }
    int YPos() const { return GET_Y_LPARAM(Message.LParam); }
    TMessage& Message;
};

// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR.
struct TWMKey {
    explicit TWMKey(TMessage& AMessage) : Message(AMessage) {}
    UINT CharCode() const { return UINT(Message.WParam); }
    LPARAM KeyData() const { return Message.LParam; }
    bool AltDown() const { return (uintptr_t(Message.LParam) & (uintptr_t(1) << 29)) != 0; }
    TMessage& Message;
};

// WM_SYSCOMMAND.
struct TWMSysCommand {
    explicit TWMSysCommand(TMessage& AMessage) : Message(AMessage) {}
    WPARAM CmdType() const { return Message.WParam & 0xFFF0; }
    int XPos() const { return GET_X_LPARAM(Message.LParam); }
    int YPos() const { return GET_Y_LPARAM(Message.LParam); }
    TMessage& Message;
};

}  // namespace Messages

// The platform functions speak these values too (DefWindowProcA(H, WM_CLOSE, ...)).
namespace Windows {
using namespace ::Messages;
}

TOVREN_PUBLIC_END
