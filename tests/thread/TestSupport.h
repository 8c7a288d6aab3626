// Helpers shared by the thread tests.
#pragma once

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "platform/backends/headless/Headless.h"
#include "thread/Tvthread.h"

namespace ThreadTests {

// Generous: only a broken build ever waits this long.
constexpr int Deadline = 20000;

inline bool Eventually(const std::function<bool()>& APredicate) {
    return Windows::Headless::PumpUntil(APredicate, Deadline);
}

class TThreadTest : public ::testing::Test {
protected:
    void SetUp() override { Windows::Headless::Install(); }
};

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
