/*
 * Gives the X11 tests their hands and eyes: known pixels to draw, a read-back of what the server
 * shows, servers to start and kill, and bounded waits for events. The fixture works over two
 * connections, the backend under test and a plain Xlib probe, so a result is checked against the
 * server and not the backend's own idea of it. SetUp opens both, a test creates and shows windows
 * through the backend, and the probe methods then query them. Both wait functions consume the
 * events they pump, so what one discards a later wait cannot see.
 */
#include "X11TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

extern char** environ;

namespace X11Test {

// Each channel wraps at 256, and the seed is cut to 24 bits so the top byte stays 0. With seed 0,
// pixel (1, 2) has R = 9, G = 10, B = 7, giving 0x090A07.
uint32_t PatternPixel(int X, int Y, uint32_t ASeed) {
    const uint32_t R = uint32_t(X * 7 + Y) & 0xFF, G = uint32_t(Y * 5) & 0xFF, B = uint32_t(X + Y * 3) & 0xFF;
    return ((R << 16) | (G << 8) | B) ^ (ASeed & 0xFFFFFF);
}

void TBuffer::FillPattern(uint32_t ASeed) {
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) Pixels[size_t(Y) * Width + X] = PatternPixel(X, Y, ASeed);
}

void TBuffer::Fill(uint32_t AColor) { std::fill(Pixels.begin(), Pixels.end(), AColor); }

std::vector<uint32_t> Capture(Display* ADisplay, ::Window AWindow, int AWidth, int AHeight) {
    std::vector<uint32_t> Result;
    // The window must be viewable and the rectangle on screen, or the server answers BadMatch.
    XImage* Image = XGetImage(ADisplay, AWindow, 0, 0, unsigned(AWidth), unsigned(AHeight), AllPlanes, ZPixmap);
    if (!Image) return Result;
    // Widen each channel back to 8 bits the way the backend narrowed it.
    auto Channel = [](unsigned long APixel, unsigned long AMask) -> uint32_t {
        // For the mask 0xF800, Shift is 11 and Bits is 5, so a full channel of 31 becomes 31 << 3
        // = 248, not 255: the lost low bits come back as zeros.
        const int Shift = std::countr_zero(AMask), Bits = std::popcount(AMask);
        const unsigned long Value = (APixel & AMask) >> Shift;
        return uint32_t(Bits >= 8 ? Value >> (Bits - 8) : Value << (8 - Bits));
    };
    Result.reserve(size_t(AWidth) * AHeight);
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X) {
            const unsigned long P = XGetPixel(Image, X, Y);
            Result.push_back((Channel(P, Image->red_mask) << 16) | (Channel(P, Image->green_mask) << 8) |
                             Channel(P, Image->blue_mask));
        }
    XDestroyImage(Image);
    return Result;
}

int Shell(const std::string& ACommand) {
    const int ExitStatus = std::system(ACommand.c_str());
    // A shell ended by a signal, or one that never started, gives -1, which no real exit status
    // can equal.
    return WIFEXITED(ExitStatus) ? WEXITSTATUS(ExitStatus) : -1;
}

TPrivateXvfb::TPrivateXvfb(int ADepth) {
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The child gets the pipe's write end as descriptor 3 (dup2 clears close-on-exec).
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 3);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string Screen = "640x480x" + std::to_string(ADepth);
    const char* Argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", Screen.c_str(), "-nolisten", "tcp", nullptr};
    const int Spawned = posix_spawnp(&FPid, "Xvfb", &Actions, nullptr, const_cast<char**>(Argv), environ);
    posix_spawn_file_actions_destroy(&Actions);
    // With our copy of the write end closed, a server that dies early gives end of file on the
    // read below instead of a wait for the timeout.
    close(Pipe[1]);
    if (Spawned != 0) {
        FPid = -1;
        close(Pipe[0]);
        return;
    }
    std::string Number;
    // The server writes its number and a newline: "99\n" becomes ":99". The 20 seconds apply to
    // each byte, not the whole line. On a timeout or end of file FDisplay stays empty, so
    // Started() is false, while FPid is kept for the destructor to kill.
    for (;;) {
        pollfd Fd{Pipe[0], POLLIN, 0};
        if (poll(&Fd, 1, 20000) <= 0) break;
        char C;
        if (read(Pipe[0], &C, 1) != 1) break;
        if (C == '\n') {
            FDisplay = ":" + Number;
            break;
        }
        Number += C;
    }
    close(Pipe[0]);
}

TPrivateXvfb::~TPrivateXvfb() { Kill(); }

void TPrivateXvfb::Kill() {
    // Also keeps kill() from ever getting -1 or 0, which address whole sets of processes. It makes
    // a second call, such as the destructor's after a test's own Kill, do nothing.
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    // Reaps the child, so the server is really gone on return and leaves no zombie.
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

std::optional<TEvent> WaitForEvent(IEventSource& AEvents, const std::function<bool(const TEvent&)>& APredicate,
                                   int ATimeoutMs) {
    const uint64_t Deadline = X11::NowMs() + uint64_t(ATimeoutMs);
    for (;;) {
        TEvent Event;
        while (AEvents.PollEvent(Event)) {
            if (std::getenv("TOVREN_X11_TEST_TRACE"))
                std::fprintf(stderr, "event %d window %u at %d,%d screen %d,%d button %d key 0x%x\n", int(Event.Kind),
                             Event.Window, Event.X, Event.Y, Event.ScreenX, Event.ScreenY, Event.Button,
                             Event.VirtualKey);
            if (APredicate(Event)) return Event;
        }
        const uint64_t Now = X11::NowMs();
        // Checked only after the queue is drained, so a matching event already queued is found
        // even with a timeout of 0.
        if (Now >= Deadline) return std::nullopt;
        // Sleeps for what is left, at most 100 ms: with 250 ms to go it waits 100, with 30 to go
        // it waits 30.
        AEvents.WaitEvents(int(std::min<uint64_t>(Deadline - Now, 100)));
    }
}

bool WaitUntil(IEventSource& AEvents, const std::function<bool()>& ACondition, int ATimeoutMs) {
    const uint64_t Deadline = X11::NowMs() + uint64_t(ATimeoutMs);
    for (;;) {
        // Tested before the deadline, so the condition gets a last look after the final wait.
        if (ACondition()) return true;
        if (X11::NowMs() >= Deadline) return false;
        TEvent Event;
        while (AEvents.PollEvent(Event)) {
        }
        AEvents.WaitEvents(20);
    }
}

void TX11Fixture::SetUp() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display: run under tools/with-xvfb.sh";
    FBackend = std::make_unique<X11::TX11Backend>(TX11Options{});
    FProbe = XOpenDisplay(nullptr);
    ASSERT_NE(FProbe, nullptr);
    // Leave the pointer where no test window will be, so that it does not send
    // crossing events nobody expects.
    XWarpPointer(FProbe, None, DefaultRootWindow(FProbe), 0, 0, 0, 0, 1270, 1010);
    XSync(FProbe, False);
}

void TX11Fixture::TearDown() {
    FBackend.reset();
    // TearDown runs after a skipped SetUp too, when the probe was never opened.
    if (FProbe) XCloseDisplay(FProbe);
}

std::unique_ptr<IWindow> TX11Fixture::Create(HWND AHandle, int ALeft, int ATop, int AWidth, int AHeight,
                                             bool ABorderless, bool APopup) {
    TTopLevelParams Params;
    Params.Window = AHandle;
    Params.Left = ALeft;
    Params.Top = ATop;
    Params.Width = AWidth;
    Params.Height = AHeight;
    Params.Borderless = ABorderless;
    Params.Popup = APopup;
    Params.Title = "test window " + std::to_string(AHandle);
    return FBackend->CreateTopLevel(Params);
}

void TX11Fixture::ShowAndWait(IWindow& AWindow, HWND AHandle) {
    AWindow.Show();
    const auto Exposed = WaitForEvent(*FBackend, [AHandle](const TEvent& E) {
        return E.Kind == X11::KindExpose && E.Window == AHandle;
    });
    // A failed assertion returns from this helper only; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(Exposed) << "window " << AHandle << " was never exposed";
}

::Window TX11Fixture::XId(IWindow& AWindow) { return dynamic_cast<X11::TX11Window&>(AWindow).XWindow(); }

int TX11Fixture::MapState(::Window AWindow) {
    XWindowAttributes Attributes{};
    XGetWindowAttributes(FProbe, AWindow, &Attributes);
    return Attributes.map_state;
}

POINT TX11Fixture::RootPosition(::Window AWindow) {
    int X = 0, Y = 0;
    ::Window Child = 0;
    // Translating the window's own origin gives root coordinates even when a window manager has
    // put it inside a frame, where its plain position would be relative to that frame.
    XTranslateCoordinates(FProbe, AWindow, DefaultRootWindow(FProbe), 0, 0, &X, &Y, &Child);
    return POINT{X, Y};
}

std::vector<unsigned long> TX11Fixture::Property(::Window AWindow, const char* AName, Atom AType) {
    return X11::ReadProperty32(FProbe, AWindow, XInternAtom(FProbe, AName, False), AType);
}

}  // namespace X11Test
