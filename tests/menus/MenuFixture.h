// A headless display with fixed fonts, for tests that show popup menus.
#pragma once

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "platform/backends/headless/headless.h"
#include "TestFonts.h"

namespace MenuTest {

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Windows::Headless::Install();
        TestFonts::Pin();
    }
    void TearDown() override { Windows::ShutdownWindowLayer(); }
};

}  // namespace MenuTest
