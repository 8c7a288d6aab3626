// The resources compiled into this test program, and the module registry behind them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GdiHelpers.h"
#include "ScopedEnv.h"
#include "platform/modules.h"

namespace {

using namespace Windows;
using namespace GdiTest;

TEST(Resources, ThisProgramFindsItsOwnBitmap) {
    // A static has its address inside the program's own image, where a local would be on the stack
    // and belong to no module.
    static const int Anchor = 0;
    EXPECT_EQ(ModuleFromAddress(&Anchor), HInstance);

    HRSRC Res = FindResourceA(HInstance, "tiny", RT_BITMAP);  // stored as TINY
    ASSERT_NE(Res, 0u);
    // 40 bytes of header leave 16 for the pixels: two rows of 8 bytes each.
    EXPECT_EQ(SizeofResource(HInstance, Res), 56u) << "the file without its 14-byte header";
    const auto* Info = static_cast<const BITMAPINFO*>(LockResource(Res));
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->bmiHeader.biSize, 40u);
    EXPECT_EQ(Info->bmiHeader.biWidth, 2);

    // Drawn as it is stored, it shows upright.
    TTarget T(2, 2);
    // The pixels start right behind the header, so biSize alone is the offset; a colour table in
    // between would have to be skipped too.
    const auto* Bits = reinterpret_cast<const uint8_t*>(Info) + Info->bmiHeader.biSize;
    EXPECT_EQ(StretchDIBits(T.DC, 0, 0, 2, 2, 0, 0, 2, 2, Bits, Info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(T.At(0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(T.At(1, 1), RGB(0xA0, 0xB0, 0xC0));

    // Looking the same resource up again, in another spelling, gives the same handle.
    EXPECT_EQ(FindResourceA(0, "Tiny", RT_BITMAP), Res) << "module 0 is the program itself";

    HRSRC Data = FindResourceA(HInstance, "Greeting", RT_RCDATA);
    ASSERT_NE(Data, 0u);
    // The length comes from SizeofResource because raw resource data need not end in a 0.
    std::string Text(static_cast<const char*>(LockResource(Data)), SizeofResource(HInstance, Data));
    EXPECT_EQ(Text, "Hello, resources\n");
}

TEST(Resources, LookupsThatMustFail) {
    // The error is cleared before each lookup, so a code left by the previous case cannot pass for
    // this one's.
    auto NotFound = [](HINSTANCE AModule, const char* AName, const char* AType, const char* AWhat) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FindResourceA(AModule, AName, AType), 0u) << AWhat;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << AWhat;
    };
    // stdout points to an object inside the C library, which gives a loaded module other than the
    // program.
    HINSTANCE Libc = ModuleFromAddress(stdout);
    ASSERT_NE(Libc, 0u);
    ASSERT_NE(Libc, HInstance);
    NotFound(Libc, "TINY", RT_BITMAP, "another module's resources");
    NotFound(HInstance + 4096, "TINY", RT_BITMAP, "no module at all");
    NotFound(HInstance, "TINY", RT_RCDATA, "wrong type");
    NotFound(HInstance, "TIN", RT_BITMAP, "prefix of a name");
    // A small number in place of the name pointer is an id; reading it as a string would touch
    // address 5.
    NotFound(HInstance, reinterpret_cast<const char*>(5), RT_BITMAP, "numeric name");
    NotFound(HInstance, "TINY", "BITMAP", "a type name is not the numeric type");

    HRSRC Res = FindResourceA(HInstance, "TINY", RT_BITMAP);
    EXPECT_EQ(SizeofResource(Libc, Res), 0u) << "asked of the wrong module";
    // A value next to a real handle must be refused, not followed as an address.
    EXPECT_EQ(LockResource(Res + 1), nullptr) << "not a resource handle";
    EXPECT_EQ(LockResource(0), nullptr);
    EXPECT_EQ(ModuleFromAddress(nullptr), 0u);
}

TEST(Resources, RegisteredTablesWithNamedTypes) {
    static const BYTE Png[] = {1, 2, 3};
    static const BYTE Other[] = {4};
    // The two names differ only in case and so count as equal; the type alone tells the entries
    // apart.
    const TResourceEntry Entries[] = {{"Logo", "PNG", Png, sizeof(Png)}, {"logo", RT_RCDATA, Other, sizeof(Other)}};
    const HINSTANCE Module = 0x5000;  // a module of our own making
    RegisterModuleResources(Module, Entries, 2);

    HRSRC Res = FindResourceA(Module, "LOGO", "png");
    ASSERT_NE(Res, 0u);
    // The registered pointer itself comes back, not a copy, so the bytes must outlive the
    // registration.
    EXPECT_EQ(LockResource(Res), Png);
    EXPECT_EQ(SizeofResource(Module, Res), 3u);
    HRSRC Data = FindResourceA(Module, "LoGo", RT_RCDATA);
    EXPECT_EQ(LockResource(Data), Other);
    EXPECT_EQ(FindResourceA(Module, "LOGO", RT_BITMAP), 0u);
    EXPECT_EQ(FindResourceA(HInstance, "LOGO", "PNG"), 0u);

    UnregisterModuleResources(Module);
    EXPECT_EQ(FindResourceA(Module, "LOGO", "PNG"), 0u);
    // Res was valid until now; a handle kept past its module's removal must give null, not the old
    // bytes.
    EXPECT_EQ(LockResource(Res), nullptr) << "gone with its module";
    EXPECT_NE(FindResourceA(HInstance, "TINY", RT_BITMAP), 0u) << "other modules keep theirs";
}

TEST(Resources, RegistryIsThreadSafe) {
    std::atomic<int> Failures{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&, T] {
            static const BYTE Byte[] = {7};
            const TResourceEntry Entry{"X", RT_RCDATA, Byte, 1};
            // Each thread has its own module, 0x9000 to 0xC000, so they share the registry but
            // never each other's entries.
            const HINSTANCE Module = 0x9000 + HINSTANCE(T) * 0x1000;
            for (int I = 0; I < 500; ++I) {
                RegisterModuleResources(Module, &Entry, 1);
                HRSRC R = FindResourceA(Module, "x", RT_RCDATA);
                if (!R || LockResource(R) != Byte) ++Failures;
                // The program's own table must stay findable while other threads add and remove
                // theirs.
                if (!FindResourceA(HInstance, "TINY", RT_BITMAP)) ++Failures;
                UnregisterModuleResources(Module);
            }
        });
    for (auto& T : Threads) T.join();
    EXPECT_EQ(Failures, 0);
}

// The language settings make part of a file name: only a locale name's letters,
// digits and "_-.@" are taken, and anything else counts as no language, as "C" does.
TEST(Resources, ResourceModuleCandidatesTakeOnlyLocaleNames) {
    struct TCase {
        const char *LcAll, *LcMessages, *Lang;
        std::vector<std::string> Candidates;
    };
    // The first non-empty variable decides, in the order LC_ALL, LC_MESSAGES, LANG, even if it
    // yields no language: "C" hides de_DE. From de_DE.UTF-8@euro the codeset and modifier are
    // dropped, then de_DE is tried before plain de. The whole value is checked first, so a slash
    // after fr_FR.UTF-8 rejects it although that part would be cut off.
    const TCase Cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8@euro", {"/p/m.so.de_DE", "/p/m.so.de"}},
        {"", "sr-Latn", "de_DE", {"/p/m.so.sr-Latn"}},
        {"C", nullptr, "de_DE", {}},
        {nullptr, nullptr, "../../tmp/evil", {}},
        {nullptr, nullptr, "de_DE/../../x", {}},
        {"..", nullptr, "de_DE", {}},
        {"x/y", nullptr, "de_DE", {}},
        {nullptr, "fr_FR.UTF-8/../../../tmp/x", "de_DE", {}},
        {nullptr, nullptr, "de DE", {}},
        {nullptr, nullptr, "de_DE\n", {}},
        {nullptr, nullptr, "\xc3\xa9_FR", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.LcAll ? C.LcAll : "-") + " " + (C.LcMessages ? C.LcMessages : "-") + " " +
                     (C.Lang ? C.Lang : "-"));
        // All three are given for every row, so the language of the machine running the test does
        // not decide the result.
        TScopedEnv LcAll("LC_ALL", C.LcAll), LcMessages("LC_MESSAGES", C.LcMessages), Lang("LANG", C.Lang);
        EXPECT_EQ(System::ResourceModuleCandidates("/p/m.so"), C.Candidates);
    }
}

}  // namespace
