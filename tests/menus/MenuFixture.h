// A headless display with fixed fonts, for tests that show popup menus.
#pragma once

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "platform/backends/headless/headless.h"
#include "platform/menu/menu_render.h"

namespace MenuTest {

inline void UseTestFonts() {
    Windows::MenuRender::SetFontFiles("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Windows::Headless::Install();
        UseTestFonts();
    }
    void TearDown() override { Windows::ShutdownWindowLayer(); }
};

}  // namespace MenuTest
