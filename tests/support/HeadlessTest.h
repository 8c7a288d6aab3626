// The fixture of tests that run on the headless display: a new headless
// backend and a fresh window layer before each case, with the test fonts
// pinned (TestFonts.h), and after it everything shut down (windows, timers,
// queued messages, the backend), so that no case sees another's windows or
// state. THeadless<TBase> puts the same around another gtest base
// (TestWithParam<...>).
#pragma once

#include <gtest/gtest.h>

#include "TestFonts.h"
#include "platform/backends/headless/headless.h"
#include "platform/windows.h"

template <class TBase = ::testing::Test>
class THeadless : public TBase {
protected:
    void SetUp() override {
        Windows::Headless::Install();
        TestFonts::Pin();
    }
    void TearDown() override { Windows::ShutdownWindowLayer(); }
};

using THeadlessTest = THeadless<>;
