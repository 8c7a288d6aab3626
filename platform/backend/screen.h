// The screen a display's windows share: where the pointer is, the area that
// maximized windows fill, and grabs of the pointer and keyboard. A display that
// does not tell a program where the pointer is or what its work area is (Wayland
// tells neither) answers with nothing, and the window layer goes by defaults of
// its own. Main thread only.
#pragma once

#include <optional>

#include "platform/types.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

class IScreen {
public:
    virtual ~IScreen() = default;
    // The pointer's position on the screen; nothing when the display does not say.
    virtual std::optional<POINT> CursorPos() { return std::nullopt; }
    // The screen area that maximized windows fill and popup menus stay inside;
    // nothing when the display does not say.
    virtual std::optional<RECT> WorkArea() { return std::nullopt; }
    // Takes the pointer and keyboard for AWindow (a top-level window of ours),
    // for popup menus and keyboard loops: input from outside the program's
    // windows comes to it until UngrabInput. False when the display refuses
    // (someone else holds the input).
    virtual bool GrabInput(HWND /*AWindow*/) { return true; }
    virtual void UngrabInput() {}
};

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
