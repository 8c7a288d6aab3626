// The platform services the class library and the components call, under the
// names they have on the system the components were first written for: one
// include for all of them.
#pragma once

#include "platform/types.h"     // integers, handles, errors, points and rectangles
#include "platform/kernel.h"    // critical sections, sleeping
#include "platform/gdi.h"       // bitmaps, device contexts, drawing
#include "platform/user.h"      // windows, messages, the loop, menus, icons
#include "platform/resources.h" // modules and their resources
