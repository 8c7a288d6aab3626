// The example programs whose windows the X11 and Wayland tests compare with
// one committed picture each (tests/examples-pictures/<name>.png): the same
// pixels on both displays. TOVREN_SKINNED_WINDOW_PROGRAM and
// TOVREN_FORM_FILE_PROGRAM name the programs.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ExamplePictures {

struct TExample {
    const char* Name;  // also the picture's: <name>.png
    const char* Program;
    std::vector<std::string> Args;  // form_file ends itself after that many seconds
    const char* Title;
    int Width, Height;
};

inline void PrintTo(const TExample& AExample, std::ostream* AOut) { *AOut << AExample.Name; }

inline auto Examples() {
    return ::testing::Values(
        TExample{"skinned-window", TOVREN_SKINNED_WINDOW_PROGRAM, {}, "Skinned window", 320, 200},
        TExample{"form-file", TOVREN_FORM_FILE_PROGRAM, {"30"}, "A window from a form file", 300, 160});
}

inline std::string TestName(const ::testing::TestParamInfo<TExample>& AInfo) {
    std::string Name = AInfo.param.Name;
    std::erase(Name, '-');
    return Name;
}

// The program and its arguments.
inline std::vector<std::string> CommandLine(const TExample& AExample) {
    std::vector<std::string> Args{AExample.Program};
    Args.insert(Args.end(), AExample.Args.begin(), AExample.Args.end());
    return Args;
}

}  // namespace ExamplePictures
