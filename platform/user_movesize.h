// Keyboard move and size of a top-level window: what SC_MOVE and SC_SIZE do.
// Only platform code includes this.
#pragma once

#include "platform/backend/window.h"
#include "platform/windows.h"

namespace Windows::User {

// Main thread. Lets go of every grab and capture of ours, then asks the display
// to run its own keyboard mode; where it does not, runs ours (see
// user_movesize.cpp) and returns when that is over. Minimized, maximized and
// hidden windows are left alone.
void KeyboardMoveSize(HWND ATopLevel, bool AMove);

// Main thread. The same with the pointer while the left button is down (a
// press on the caption or a border started it): the window manager's own
// move or size where it takes it, else our loop, which follows the pointer
// until the button is released (Escape puts the window back). False, doing
// nothing, when the left button is not down.
bool PointerMoveSize(HWND ATopLevel, Backend::TMoveSizeHandle AHandle);

}  // namespace Windows::User
