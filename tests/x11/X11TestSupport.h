// Shared by the X11 backend tests: a fixture with a backend on $DISPLAY and a
// second connection of our own to look at what the server really has, event
// waiting with deadlines, pixel read-back, and private Xvfb servers for the
// tests that need an unusual display or one they may kill.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/x11/x11_internal.h"
#include "../support/X11Probe.h"

namespace X11Test {

using namespace Windows;
using namespace Windows::Backend;

// A pixel of a test pattern, 0x00RRGGBB.
uint32_t PatternPixel(int X, int Y, uint32_t ASeed);

// A 0x00RRGGBB buffer for Present.
struct TBuffer {
    int Width, Height;
    std::vector<uint32_t> Pixels;
    TBuffer(int AWidth, int AHeight) : Width(AWidth), Height(AHeight), Pixels(size_t(AWidth) * AHeight) {}
    void FillPattern(uint32_t ASeed);
    void Fill(uint32_t AColor);
    Windows::TPixelView View() {
        return Windows::Bgrx32View(reinterpret_cast<uint8_t*>(Pixels.data()), Width, Height, size_t(Width) * 4);
    }
    uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * Width + X]; }
};

// Reads a window's pixels through a connection of the test's own, as 0x00RRGGBB.
std::vector<uint32_t> Capture(Display* ADisplay, ::Window AWindow, int AWidth, int AHeight);

// Runs a shell command (xdotool, ...); returns its exit status.
int Shell(const std::string& ACommand);

// An Xvfb of the test's own, on a display number it picks itself.
class TPrivateXvfb {
public:
    // ADepth: the screen's depth (16, 24).
    explicit TPrivateXvfb(int ADepth = 24);
    ~TPrivateXvfb();
    bool Started() const { return !FDisplay.empty(); }
    const std::string& DisplayName() const { return FDisplay; }
    void Kill();

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

// Pumps an event source until an event satisfies the predicate or the time is up.
std::optional<TEvent> WaitForEvent(IEventSource& AEvents, const std::function<bool(const TEvent&)>& APredicate,
                                   int ATimeoutMs = 5000);
// Pumps an event source (throwing its events away) until the condition holds.
bool WaitUntil(IEventSource& AEvents, const std::function<bool()>& ACondition, int ATimeoutMs = 5000);

// X11_NEEDS_WM (../support/X11Probe.h) skips a test that needs what the
// running window manager lacks.

// A backend on $DISPLAY (tools/with-xvfb.sh provides one with a window
// manager), plus a probe connection to check what the server and the window
// manager did.
class TX11Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    X11::TX11Backend& Backend() { return *FBackend; }
    // Creates a top-level window for handle AHandle; Show() waits for it to be exposed.
    std::unique_ptr<IWindow> Create(HWND AHandle, int ALeft, int ATop, int AWidth, int AHeight,
                                    bool ABorderless = false, bool APopup = false);
    void ShowAndWait(IWindow& AWindow, HWND AHandle);
    static ::Window XId(IWindow& AWindow);
    // The server's map state of the window (IsUnmapped, IsUnviewable, IsViewable), read by the probe.
    int MapState(::Window AWindow);
    // The window's top-left corner in root coordinates, as the server has it.
    POINT RootPosition(::Window AWindow);
    std::vector<unsigned long> Property(::Window AWindow, const char* AName, Atom AType);
    // Makes sure the server has run every request the backend sent.
    void SyncBackend() { XSync(FBackend->Dpy(), False); }

    X11Probe::TWindowManager WindowManager() const { return X11Probe::QueryWindowManager(FProbe); }

    std::unique_ptr<X11::TX11Backend> FBackend;
    Display* FProbe = nullptr;
};

}  // namespace X11Test
