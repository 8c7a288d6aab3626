// A compositing manager (xcompmgr) that a test starts on its own display and
// stops again: it is running once it owns the screen's _NET_WM_CM_Sn
// selection, and gone once nobody does. Include it after every header of
// ours: Xlib's macros clash with names there.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

#include <X11/Xlib.h>

class TCompositor {
public:
    // The program's path, found on PATH; empty when it is not installed.
    static std::string Program() {
        const char* Path = std::getenv("PATH");
        std::istringstream Dirs(Path ? Path : "/usr/bin:/bin");
        for (std::string Dir; std::getline(Dirs, Dir, ':');) {
            const std::string Candidate = (Dir.empty() ? "." : Dir) + "/xcompmgr";
            if (access(Candidate.c_str(), X_OK) == 0) return Candidate;
        }
        return {};
    }

    // ADisplay: a connection of the test's own to the display it runs on.
    explicit TCompositor(Display* ADisplay) : FDisplay(ADisplay) {
        const std::string Name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(ADisplay));
        FSelection = XInternAtom(ADisplay, Name.c_str(), False);
    }
    ~TCompositor() { Stop(); }
    TCompositor(const TCompositor&) = delete;
    TCompositor& operator=(const TCompositor&) = delete;

    // Someone composites the screen.
    bool Running() const { return XGetSelectionOwner(FDisplay, FSelection) != None; }

    // Starts xcompmgr (plain: no shadows, no fading) and waits until it has
    // taken the selection; false when it did not within the time.
    bool Start(int ATimeoutMs = 10000) {
        FChild = std::make_unique<TChildProcess>(std::vector<std::string>{Program()});
        return FChild->Started() && WaitFor(true, ATimeoutMs);
    }

    // Ends it and waits until the selection is free (the server lets a
    // client's selections and redirections go with it).
    bool Stop(int ATimeoutMs = 10000) {
        if (!FChild) return true;
        FChild->Signal(SIGTERM);
        FChild->WaitFor(ATimeoutMs);
        FChild.reset();
        return WaitFor(false, ATimeoutMs);
    }

    // What it wrote on standard error (while it runs, or until Stop).
    std::string Errors() const { return FChild ? FChild->Errors() : std::string(); }

private:
    bool WaitFor(bool ARunning, int ATimeoutMs) const {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
        while (Running() != ARunning) {
            if (std::chrono::steady_clock::now() > Deadline || (ARunning && !FChild->Running())) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    Display* FDisplay;
    Atom FSelection = 0;
    std::unique_ptr<TChildProcess> FChild;
};
