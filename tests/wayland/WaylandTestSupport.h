// Shared by the Wayland backend tests: the compositor they run on (the weston
// that tools/with-weston.sh starts, or a private one a test may kill), event
// waiting with deadlines, and what weston itself says: where it shows a window
// (weston-debug scene-graph) and the output's pixels (weston-screenshooter).
// Both tools need weston started with --debug, and the screenshot also the
// pixman renderer, as tools/with-weston.sh does.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/backends/wayland/wayland_internal.h"
#include "Eventually.h"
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

// The seat that the test seat module (tests/wayland/seat/test_seat.c) adds to
// weston, which has none of its own headless: why the tests of input cannot
// run here (no compositor, or one without the module), empty when they can.
// TOVREN_NEED_SEAT skips the test then, or fails it when TOVREN_WESTON_SEAT
// says that tools/with-weston.sh was to load the module. The calls below
// drive it on the compositor that WAYLAND_DISPLAY names; each returns once
// weston has carried it out (the client's events may still be on their way)
// and throws, saying why, when the seat does not answer in time.
std::string MissingSeat();
bool SeatAskedFor();
#define TOVREN_NEED_SEAT()                                                       \
    do {                                                                         \
        if (const std::string Why = WaylandTest::MissingSeat(); !Why.empty()) {  \
            if (WaylandTest::SeatAskedFor()) GTEST_FAIL() << Why;                \
            GTEST_SKIP() << Why;                                                 \
        }                                                                        \
    } while (0)

// The pointer to that point of the output.
void PointerTo(int AX, int AY);
// The pointer back to where it starts, the output's lower right corner: weston
// draws the cursor there too, but of that only a few pixels of the corner.
void ParkPointer();
// A pointer button (1 left, 2 middle, 3 right) down or up.
void Button(int AButton, bool ADown);
// The pointer to that point, and the button down and up there.
void Click(int AX, int AY, int AButton = 1);
// Wheel steps: positive turns down (the content up), 10 units of axis a step.
void Wheel(int ASteps);
// Whether weston may draw the cursor over that point of the output (the seat
// is there, and the point is right of and below the pointer, where this
// process put it last, else parked): screenshots are compared elsewhere. Tests that move the pointer
// park it again when they end.
bool UnderCursor(int AX, int AY);
// A key, by its evdev code (KEY_A 30...), down or up; Tap presses and releases it.
void Key(uint32_t AEvdevCode, bool ADown);
void Tap(uint32_t AEvdevCode);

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
// may kill. Display() is the absolute path of its socket. It has the test seat
// too when the module was built.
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
