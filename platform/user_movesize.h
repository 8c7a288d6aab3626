// Keyboard move and size of a top-level window: what SC_MOVE and SC_SIZE do.
// Only platform code includes this.
#pragma once

#include "platform/windows.h"

namespace Windows::User {

// Main thread. Lets go of every grab and capture of ours, then asks the display
// to run its own keyboard mode; where it does not, runs ours (see
// user_movesize.cpp) and returns when that is over. Minimized, maximized and
// hidden windows are left alone.
void KeyboardMoveSize(HWND ATopLevel, bool AMove);

}  // namespace Windows::User
