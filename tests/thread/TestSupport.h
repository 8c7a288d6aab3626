// Helpers shared by the thread tests.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "HeadlessTest.h"
#include "platform/backends/headless/headless.h"
#include "thread/Tvthread.h"

namespace ThreadTests {

// Generous: only a broken build ever waits this long.
constexpr int Deadline = 20000;

inline bool Eventually(const std::function<bool()>& APredicate) {
    return Windows::Headless::PumpUntil(APredicate, Deadline);
}

// For a wait that must not serve the main thread's queue (an end-of-run call
// left pending on purpose).
inline bool EventuallyWithoutPumping(const std::function<bool()>& APredicate) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Deadline);
    while (!APredicate()) {
        if (std::chrono::steady_clock::now() > Until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The threads of this process, as the kernel counts them.
inline int ThreadCount() {
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/task")) ++Count;
    return Count;
}

// The count to come back to. One thread comes and goes first: a sanitizer's
// run-time starts a thread of its own along with the first one.
inline int BaselineThreadCount() {
    std::thread([] {}).join();
    return ThreadCount();
}

// Whether thread ATid of this process sleeps (waits in the kernel).
inline bool ThreadSleeps(pid_t ATid) {
    std::ifstream Stat("/proc/self/task/" + std::to_string(ATid) + "/stat");
    std::string Line;
    if (!std::getline(Stat, Line)) return false;
    // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
    const auto Close = Line.rfind(')');
    return Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] == 'S';
}

using TThreadTest = THeadlessTest;

// A TNewThread whose body is given by the test.
class TBodyThread : public Tvthread::TNewThread {
public:
    using TNewThread::TNewThread;
    // The body lives here: the run must end before it goes.
    ~TBodyThread() override { AutoDestroy(); }
    std::function<void(TBodyThread*)> Body;
    void Execute() override {
        if (Body) Body(this);
    }
};

}  // namespace ThreadTests
