// Shared by the Wayland backend tests: the compositor they run on (the weston
// that tools/with-weston.sh starts, or a private one a test may kill), event
// waiting with deadlines, and what weston itself says: where it shows a window
// (weston-debug scene-graph) and the output's pixels (weston-screenshooter).
// Both tools need weston started with --debug, and the screenshot also the
// pixman renderer, as tools/with-weston.sh does.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/backends/wayland/wayland_internal.h"
#include "PngImage.h"

namespace WaylandTest {

using namespace Windows;
using namespace Windows::Backend;

// Why the tests cannot run here (no weston, no compositor); empty when they can.
std::string MissingCompositor();
#define TOVREN_NEED_COMPOSITOR()                                                                         \
    do {                                                                                                 \
        if (const std::string Why = WaylandTest::MissingCompositor(); !Why.empty()) GTEST_SKIP() << Why; \
    } while (0)

// Pumps an event source until an event satisfies the predicate or the time is up.
std::optional<TEvent> WaitForEvent(IEventSource& AEvents, const std::function<bool(const TEvent&)>& APredicate,
                                   int ATimeoutMs = 10000);
// Pumps an event source (throwing its events away) until the condition holds.
bool WaitUntil(IEventSource& AEvents, const std::function<bool()>& ACondition, int ATimeoutMs = 10000);

// Where the compositor shows the top-level window of that title (left, top,
// right, bottom on the output); nothing while it shows none.
std::optional<RECT> ViewBounds(const std::string& ATitle);
// The whole output, as weston-screenshooter takes it; false when that failed.
bool Screenshot(TestPng::TImage& AImage);

// A weston of the test's own, in a runtime directory of its own, that the test
// may kill. Display() is the absolute path of its socket.
class TPrivateWeston {
public:
    TPrivateWeston();
    ~TPrivateWeston();
    bool Started() const { return !FSocket.empty(); }
    const std::string& Display() const { return FSocket; }
    void Kill();

private:
    pid_t FPid = -1;
    std::string FDir;
    std::string FSocket;
};

}  // namespace WaylandTest
