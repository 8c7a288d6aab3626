// Display backends: what the window layer needs from a display, one abstract
// class per concern, each method with a harmless default but the few no
// backend can do without (IBackend's, IWindow::Presenter):
//
//   IWindow       a top-level window: shown, placed, titled   platform/backend/window.h
//   IPresenter    puts a window's back buffer on the screen    platform/backend/presenter.h
//   IEventSource  the display's events, waiting and waking     platform/backend/event_source.h
//   IScreen       pointer position, work area, input grabs     platform/backend/screen.h
//
// and IBackend below, which makes the windows and hands out its event source
// and screen. A backend is those classes filled in and a factory registered
// under its name (RegisterBackend). The window layer (hit testing, capture,
// enter/leave, double clicks, focus) lives above this and is the same for every
// backend; a backend only shows top-level windows, reports what happens to them
// as events, and presents pixels that are already drawn.
//
// Threads: every method is called on the main thread, except
// IEventSource::Wake() (and IBackend::Events() to reach it), which any thread
// may call to make a waiting WaitEvents() return.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/event.h"
#include "platform/backend/event_source.h"
#include "platform/backend/presenter.h"
#include "platform/backend/screen.h"
#include "platform/backend/window.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

// A display: creates top-level windows; its event source and screen live as
// long as it does.
class IBackend {
public:
    virtual ~IBackend() = default;
    virtual std::string Name() const = 0;
    // Never null. Raises SysUtils::Exception when the display refuses the window.
    virtual std::unique_ptr<IWindow> CreateTopLevel(const TTopLevelParams& AParams) = 0;
    virtual IEventSource& Events() = 0;
    virtual IScreen& Screen() = 0;
};

using TBackendFactory = std::function<std::unique_ptr<IBackend>()>;

// Backends known by name: "headless" and, when the run-time library was built
// with them, "x11" and "wayland" are there from the start; others register here.
void RegisterBackend(const std::string& AName, TBackendFactory AFactory);
// The backend named by TOVREN_BACKEND, else X11 on the display DISPLAY names
// when that is set and opens, else Wayland on the compositor WAYLAND_DISPLAY
// names when that is set and answers (X11 comes first while the Wayland
// backend takes no input: a Wayland desktop runs X programs through XWayland).
// Headless only when named. Raises SysUtils::EDisplayError, with
// the reasons and what to set (DISPLAY, WAYLAND_DISPLAY, TOVREN_BACKEND), when
// none can be opened.
std::unique_ptr<IBackend> CreateBackend();
std::unique_ptr<IBackend> CreateBackend(const std::string& AName);

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
