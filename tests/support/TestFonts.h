// The fonts every test draws and measures with: the DejaVu files by path, so
// that pictures and sizes do not depend on the machine's font configuration
// (which fontconfig would otherwise consult). And, for the tests of what text
// does under another configuration, a way to run cases under it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "ChildProcess.h"
#include "platform/text/text_engine.h"

namespace TestFonts {

inline const std::string Regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string Bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// A face of fonts-dejavu-core (which tools/deps.sh installs) that is not the default face.
inline const std::string Serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Every font draws from these files whatever face it names (regular below
// FW_SEMIBOLD, bold from it up), at the default pixel size of 12.
inline void Pin() {
    Windows::Text::SetFontFiles(Regular, Bold);
    Windows::Text::SetDefaultPixelSize(12);
}

// Fontconfig reads its configuration once a process, so cases that need
// another one run in a child: this program again, with FONTCONFIG_FILE naming
// the configuration, running only the cases asked for. Such a case starts with
// SkipUnlessChild: run by ctest on its own it skips.
inline constexpr const char* ChildMark = "TOVREN_FONTCONFIG_CHILD";
inline bool InChild() { return std::getenv(ChildMark) != nullptr; }
#define TOVREN_SKIP_UNLESS_FONTCONFIG_CHILD()                                                   \
    do {                                                                                       \
        if (!TestFonts::InChild()) GTEST_SKIP() << "run in a child by the test that names it"; \
        TestFonts::SayRunning();                                                               \
    } while (0)
// Tells the parent the case ran (a filter that matches nothing passes too).
inline void SayRunning() {
    std::cerr << "fontconfig child ran " << testing::UnitTest::GetInstance()->current_test_info()->name()
              << std::endl;
}

// Runs the cases matching AFilter in a child whose fontconfig reads AConfigFile.
// Passes when they ran and passed; the child's standard error comes back in AErrors.
inline testing::AssertionResult RunUnderFontconfig(const std::string& AConfigFile, const std::string& AFilter,
                                                   std::string& AErrors) {
    const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
    TChildProcess Child({Self, "--gtest_filter=" + AFilter},
                        {"FONTCONFIG_FILE=" + AConfigFile, std::string(ChildMark) + "=1", "TOVREN_BACKEND=headless"});
    if (!Child.Started()) return testing::AssertionFailure() << "the child did not start";
    const std::optional<int> Status = Child.WaitFor(120000);
    AErrors = Child.Errors();
    if (!Status) return testing::AssertionFailure() << "the child did not end in time; it said:\n" << AErrors;
    if (TChildProcess::Failed(*Status))
        return testing::AssertionFailure() << "the child failed (status " << *Status << "); it said:\n" << AErrors;
    if (AErrors.find("fontconfig child ran ") == std::string::npos)
        return testing::AssertionFailure() << "no case matched " << AFilter;
    return testing::AssertionSuccess();
}

// A fontconfig configuration in a directory of its own, removed when it goes:
// with AFace, its only font directory holds a copy of that file; without,
// it names no fonts at all.
class TFontconfigDir {
public:
    explicit TFontconfigDir(const std::string& AFace = "") {
        char Template[] = "/tmp/tovren-fontconfig-XXXXXX";
        FDir = mkdtemp(Template) ? Template : "";
        std::ofstream Config(File());
        Config << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        if (!AFace.empty()) {
            std::filesystem::create_directory(FDir / "fonts");
            std::filesystem::copy_file(AFace, FDir / "fonts" / std::filesystem::path(AFace).filename());
            Config << "  <dir>" << (FDir / "fonts").string() << "</dir>\n";
            Config << "  <cachedir>" << (FDir / "cache").string() << "</cachedir>\n";
        }
        Config << "</fontconfig>\n";
    }
    ~TFontconfigDir() {
        std::error_code Ignored;
        if (!FDir.empty()) std::filesystem::remove_all(FDir, Ignored);
    }
    TFontconfigDir(const TFontconfigDir&) = delete;
    TFontconfigDir& operator=(const TFontconfigDir&) = delete;

    std::string File() const { return (FDir / "fonts.conf").string(); }

private:
    std::filesystem::path FDir;
};

}  // namespace TestFonts
