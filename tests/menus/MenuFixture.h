// A headless display with fixed fonts, for tests that show popup menus.
#pragma once

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "platform/backends/headless/headless.h"
#include "HeadlessTest.h"

namespace MenuTest {

using MenuFixture = THeadlessTest;

}  // namespace MenuTest
