// The component package loaded at run time: its palette, resources, exported
// names and module handling, its localised resource module, and the loader's
// and the palette host's failures.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/ScopedEnv.h"
#include "classlib/Classes.h"
#include "classlib/Graphics.h"
#include "classlib/Packages.h"
#include "platform/modules.h"
#include "platform/windows.h"
#include "platform/backends/headless/headless.h"

namespace {

using SysUtils::EPackageError;
using Windows::HINSTANCE;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector and no
// error. Marks() relies on that to report that nothing ran, while the bitmap test checks the size
// before it strips a header.
std::vector<uint8_t> ReadFile(const std::string& APath) {
    std::ifstream In(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Returns a copy of the resource, so the bytes can still be used after UnloadPackage has removed
// the module they came from. A resource that is not found gives an empty vector, so a caller that
// compares two resources for difference must first rule out an empty one.
std::vector<uint8_t> Resource(HINSTANCE AModule, const char* AName, const char* AType) {
    const Windows::HRSRC R = Windows::FindResourceA(AModule, AName, AType);
    if (R == 0) return {};
    const auto* Data = static_cast<const uint8_t*>(Windows::LockResource(R));
    return {Data, Data + Windows::SizeofResource(AModule, R)};
}

// Copies four bytes in the host's byte order, which is the little-endian value on a little-endian
// host. There is no bounds check: the caller must know that AOffset + 4 lies within the data. The
// bitmap test asserts at least 40 bytes and reads no further than offset 32, that is bytes 32 to
// 35.
uint32_t Le32(const std::vector<uint8_t>& AData, size_t AOffset) {
    uint32_t V = 0;
    std::memcpy(&V, AData.data() + AOffset, 4);
    return V;
}

// Does what a design-time host does after loading: finds the units' registration procedures by
// export name and calls them. The dot in ".Register" makes the match cover the whole last part of
// the name, as in "Tvthread.Register". The cast is right only while such exports are procedures
// with no parameters and no result.
void Install(HINSTANCE APackage) {
    for (const SysUtils::TPackageExport& E : SysUtils::GetPackageExports(APackage))
        if (E.Name.ends_with(".Register")) reinterpret_cast<void (*)()>(E.Address)();
}

std::vector<std::string> ClassNames(const std::string& APage) {
    std::vector<std::string> Names;
    for (Classes::TClass C : Classes::ComponentsOnPage(APage)) Names.push_back(C->Name);
    return Names;
}

// RTLD_NOLOAD asks the dynamic loader whether the file is already in the process without loading
// it. A positive answer still adds a reference, so the handle must be closed again. Without the
// dlclose the question itself would keep the library mapped, and the later checks after
// UnloadPackage would fail.
bool IsMapped(const char* AFile) {
    void* Handle = dlopen(AFile, RTLD_NOW | RTLD_NOLOAD);
    if (Handle) dlclose(Handle);
    return Handle != nullptr;
}

// The components that form files may name and the palette shows. The palette host test also builds
// the names of the expected image files from this list, so a new component needs both a class
// registration and an image.
const char* const PackageClasses[] = {"TResourceFlag", "TControlMenu", "TMorphBitButton"};

// A scratch folder of the test's own, gone with it.
struct TScratch {
    std::string Dir;
    TScratch() {
        // mkdtemp replaces the six X's in place, which is why it is given a writable string and
        // why Template holds the real name afterwards. The random part lets several test processes
        // run side by side.
        std::string Template = (std::filesystem::temp_directory_path() / "tovren-package-XXXXXX").string();
        Dir = mkdtemp(Template.data()) ? Template : std::string();
    }
    ~TScratch() {
        // The overload with an error code reports trouble there instead of throwing, since an
        // exception must not leave a destructor. Symbolic links in the folder are removed as
        // links, so what they point to stays.
        std::error_code Ignored;
        std::filesystem::remove_all(Dir, Ignored);
    }
    std::string operator/(const char* AName) const { return Dir + "/" + AName; }
};

// What the fakes wrote to their marker file (MarkOnLoad.cpp): "opened" when the
// dynamic loader opened them, "initialised" when their unit was.
std::string Marks(const std::string& AFile) {
    // A marker file that was not created reads as an empty string, so an expected "" means that
    // the fake library did not get as far as its first mark.
    const std::vector<uint8_t> Data = ReadFile(AFile);
    return {Data.begin(), Data.end()};
}

// The language settings the localised module is chosen by, for one test.
struct TLanguage {
    // By the POSIX rules LC_ALL and LC_MESSAGES take precedence over LANG. Both are therefore
    // given nullptr here, which leaves LANG as the one setting a test varies. The object must be
    // alive when the package is loaded, so the tests declare it before calling LoadPackage.
    explicit TLanguage(const char* ALang) : Lang("LANG", ALang) {}
    TScopedEnv All{"LC_ALL", nullptr};
    TScopedEnv Messages{"LC_MESSAGES", nullptr};
    TScopedEnv Lang;
};

}  // namespace

// Follows the two separate steps of an installation. Loading makes the classes findable by name
// but leaves the palette empty; calling the Register procedures fills the pages. Unloading must
// undo both and also unmap the file.
TEST(Package, InstallingPutsEachClassOnItsPageAndUnloadingTakesThemAway) {
    TLanguage Language(nullptr);
    const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_PACKAGE_FILE);
    // Loaded and initialised: form files find the classes by name.
    for (const char* Name : PackageClasses) EXPECT_NE(Classes::GetClass(Name), nullptr) << Name;
    // TNewThread is among the package's exports, but it is not a class that form files can name.
    EXPECT_EQ(Classes::GetClass("TNewThread"), nullptr);
    EXPECT_TRUE(Classes::PalettePages().empty());

    Install(Package);
    EXPECT_EQ(Classes::PalettePages(), (std::vector<std::string>{"Thread", "Lustrel"}));
    EXPECT_EQ(ClassNames("Thread"), std::vector<std::string>{"TResourceFlag"});
    EXPECT_EQ(ClassNames("Lustrel"), (std::vector<std::string>{"TControlMenu", "TMorphBitButton"}));

    SysUtils::UnloadPackage(Package);
    for (const char* Name : PackageClasses) EXPECT_EQ(Classes::GetClass(Name), nullptr) << Name;
    EXPECT_TRUE(Classes::PalettePages().empty());
    EXPECT_FALSE(IsMapped(TOVREN_PACKAGE_FILE));
}

TEST(Package, LoadsUnloadsAndLoadsAgainInOneProcess) {
    TLanguage Language(nullptr);
    std::vector<std::string> Events;
    // The hook writes into the local Events, with "+" for a unit's initialisation and "-" for its
    // finalisation. Since it holds a reference, it has to be replaced before this test returns.
    SysUtils::SetPackageUnitHook([&](const std::string& AUnit, bool AInitialized) {
        Events.push_back((AInitialized ? "+" : "-") + AUnit);
    });
    // Finalisation runs in exactly the reverse order of initialisation, so a unit can still use
    // the units initialised before it while it shuts down.
    const std::vector<std::string> Expected{"+frame",          "+Tvthread",       "+ControlMenu", "+MorphBitButton",
                                            "+TovrenPkg",      "-TovrenPkg",      "-MorphBitButton",
                                            "-ControlMenu",    "-Tvthread",       "-frame"};
    const std::vector<HINSTANCE> Before = System::EnumModules();
    ASSERT_FALSE(Before.empty());
    // The second round shows that the first left nothing behind: the module list, the class names,
    // the palette and the unit journal must all start and end as they did before.
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        Events.clear();
        const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_PACKAGE_FILE);
        // A newly loaded package is expected at the end of the module list, with the modules
        // before it unchanged and in the same order.
        std::vector<HINSTANCE> With = Before;
        With.push_back(Package);
        EXPECT_EQ(System::EnumModules(), With);
        EXPECT_EQ(System::FindResourceHInstance(Package), Package);
        Install(Package);
        EXPECT_EQ(ClassNames("Lustrel").size(), 2u);

        // A second load counts: one unload leaves it loaded.
        EXPECT_EQ(SysUtils::LoadPackage(TOVREN_PACKAGE_FILE), Package);
        // This takes back the second load only. The module stays listed and its class stays
        // registered until the next call.
        SysUtils::UnloadPackage(Package);
        EXPECT_EQ(System::EnumModules(), With);
        EXPECT_NE(Classes::GetClass("TMorphBitButton"), nullptr);

        SysUtils::UnloadPackage(Package);
        // The journal was cleared before the first load of the round, so these ten entries also
        // prove that the second load did not initialise the units again and the first unload did
        // not finalise them.
        EXPECT_EQ(Events, Expected);
        EXPECT_EQ(System::EnumModules(), Before);
        for (const char* Name : PackageClasses) EXPECT_EQ(Classes::GetClass(Name), nullptr) << Name;
        EXPECT_TRUE(Classes::PalettePages().empty());
        EXPECT_FALSE(IsMapped(TOVREN_PACKAGE_FILE));
        // Both loads have been paid back by now, so one more unload is an error that must be
        // reported rather than ignored.
        EXPECT_THROW(SysUtils::UnloadPackage(Package), EPackageError);
    }
    // Clears the hook while Events still exists; a later test's package load would otherwise call
    // into a dead local.
    SysUtils::SetPackageUnitHook({});
}

TEST(Package, ResourcesHoldTheDescriptionAndTheThreeBitmaps) {
    TLanguage Language(nullptr);
    const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_PACKAGE_FILE);

    const std::string Text = "Tovren Halvick Components";
    // The description is stored as UTF-16, low byte first, with a terminating zero. The text is
    // plain ASCII, so a zero byte after each character is the whole conversion: 25 characters give
    // 50 bytes, and the terminator makes it 52.
    std::vector<uint8_t> Utf16;
    for (char C : Text) Utf16.insert(Utf16.end(), {uint8_t(C), 0});
    Utf16.insert(Utf16.end(), {0, 0});
    EXPECT_EQ(Resource(Package, "DESCRIPTION", Windows::RT_RCDATA), Utf16);
    EXPECT_EQ(SysUtils::GetPackageDescription(Package), Text);

    // PixelBytes counts rows padded to a multiple of four bytes. DEMOGLYPH has 75 * 3 = 225 bytes
    // a row, padded to 228, and 228 * 18 = 4104. The other two need no padding: 24 * 24 = 576 and
    // 32 * 3 * 32 = 3072.
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        uint16_t Bits;
        uint32_t Colours, PixelBytes;
    };
    for (const TCase& C : {TCase{"DEMOGLYPH", 75, 18, 24, 0, 4104}, TCase{"TCONTROLMENU", 24, 24, 8, 255, 576},
                           TCase{"TMORPHBITBUTTON", 32, 32, 24, 0, 3072}}) {
        SCOPED_TRACE(C.Name);
        const std::vector<uint8_t> Bmp = Resource(Package, C.Name, Windows::RT_BITMAP);
        // The reads below go up to byte 35 without a check of their own, so a missing or short
        // resource must stop the test here.
        ASSERT_GE(Bmp.size(), 40u);
        EXPECT_EQ(Le32(Bmp, 0), 40u);                                     // biSize
        EXPECT_EQ(int32_t(Le32(Bmp, 4)), C.Width);                        // biWidth
        EXPECT_EQ(int32_t(Le32(Bmp, 8)), C.Height);                       // biHeight, bottom-up
        EXPECT_EQ(Bmp[12] | Bmp[13] << 8, 1);                             // biPlanes
        EXPECT_EQ(Bmp[14] | Bmp[15] << 8, C.Bits);                        // biBitCount
        EXPECT_EQ(Le32(Bmp, 16), 0u);                                     // BI_RGB
        EXPECT_EQ(Le32(Bmp, 20), C.PixelBytes);                           // biSizeImage
        EXPECT_EQ(Le32(Bmp, 24), 2834u);                                  // pixels per metre
        EXPECT_EQ(Le32(Bmp, 28), 2834u);
        EXPECT_EQ(Le32(Bmp, 32), C.Colours);                              // biClrUsed
        // A colour table entry takes four bytes. For TCONTROLMENU that is 40 + 255 * 4 + 576 =
        // 1636 bytes; the two 24-bit pictures have no table.
        EXPECT_EQ(Bmp.size(), 40 + C.Colours * 4 + C.PixelBytes);         // table and rows, nothing more
    }
    // The default glyph is the button's own file, and the palette images the committed pictures.
    const std::pair<const char*, std::string> Files[] = {
        {"DEMOGLYPH", TOVREN_DEMOGLYPH_FILE},
        {"TCONTROLMENU", std::string(TOVREN_PACKAGE_SOURCE_DIR) + "/TControlMenu.bmp"},
        {"TMORPHBITBUTTON", std::string(TOVREN_PACKAGE_SOURCE_DIR) + "/TMorphBitButton.bmp"}};
    for (const auto& [Name, File] : Files) {
        const std::vector<uint8_t> Contents = ReadFile(File);
        // A .bmp file starts with a 14-byte file header that a bitmap resource leaves out. The
        // comparison below skips it, and this check keeps begin() + 14 inside the data when the
        // file is missing or too short.
        ASSERT_GT(Contents.size(), 14u) << File;
        EXPECT_EQ(Resource(Package, Name, Windows::RT_BITMAP), std::vector<uint8_t>(Contents.begin() + 14, Contents.end()))
            << Name;
    }
    SysUtils::UnloadPackage(Package);
}

TEST(Package, InformationAndOptionsRecords) {
    TLanguage Language(nullptr);
    const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_PACKAGE_FILE);
    const SysUtils::TPackageInfo Info = SysUtils::GetPackageInfo(Package);
    EXPECT_EQ(Info.Flags, SysUtils::pfPackageModule | SysUtils::pfDesignOnly);
    EXPECT_EQ(Info.Requires, std::vector<std::string>{"TovrenRtl"});
    EXPECT_EQ(Info.Contains,
              (std::vector<std::string>{"TovrenPkg", "MorphBitButton", "frame", "Tvthread", "ControlMenu"}));
    const std::vector<uint8_t> Options = Resource(Package, "PACKAGEOPTIONS", Windows::RT_RCDATA);
    const std::vector<SysUtils::TPackageOption> Parsed = SysUtils::ParsePackageOptions(Options.data(), Options.size());
    const auto Description = std::find_if(Parsed.begin(), Parsed.end(),
                                          [](const SysUtils::TPackageOption& O) { return O.Name == "Description"; });
    ASSERT_NE(Description, Parsed.end());
    EXPECT_EQ(Description->Value, "Tovren Halvick Components");
    SysUtils::UnloadPackage(Package);

    // Damaged records are refused, whatever part is wrong.
    const std::vector<uint8_t> Good = SysUtils::MakePackageInfo(Info);
    // Works on a fresh copy for each case, so a case carries just its own damage and a refusal can
    // be put down to that one change.
    auto Damaged = [&](auto AChange) {
        std::vector<uint8_t> Bytes = Good;
        AChange(Bytes);
        return Bytes;
    };
    const std::vector<std::vector<uint8_t>> Bad{
        {},
        Damaged([](auto& B) { B[0] = 'X'; }),                        // magic
        Damaged([](auto& B) { B[4] = 2; }),                          // layout version
        Damaged([](auto& B) { B.pop_back(); }),                      // last name cut short
        Damaged([](auto& B) { B.push_back(0); }),                    // trailing byte
        Damaged([](auto& B) { B[10] = 200; }),                       // first name longer than the record
        Damaged([](auto& B) { B[8] = 0xff, B[9] = 0xff; }),          // more names than the record holds
        Damaged([](auto& B) { B.resize(7); }),                       // inside the header
    };
    for (size_t I = 0; I < Bad.size(); ++I)
        EXPECT_THROW(SysUtils::ParsePackageInfo(Bad[I].data(), Bad[I].size()), EPackageError) << "case " << I;
    // The counterpart of the cases above: the undamaged bytes must still be accepted, or a parser
    // that refused everything would pass.
    const SysUtils::TPackageInfo Again = SysUtils::ParsePackageInfo(Good.data(), Good.size());
    EXPECT_EQ(Again.Contains, Info.Contains);
}

TEST(Package, ExportsTheInterfaceUnderQualifiedNames) {
    // The package's interface: units, classes (base) and methods.
    const std::vector<std::pair<std::string, std::vector<std::string>>> Classes{
        {"frame.TFrame",
         {"Create", "Destroy", "Fill", "Draw", "DrawDC", "DrawEx", "Plot", "SetPixel", "GetPixel", "CopyFromBitmap"}},
        {"Tvthread.TPrivateThread", {"Execute", "Synchronize"}},
        {"Tvthread.TNewThread",
         {"Create", "Destroy", "AutoInitialize", "AutoDestroy", "GetStopRequested", "GetPriority", "SetPriority",
          "PrivateExecute", "Execute", "Terminate", "Start", "Resume", "Suspend", "RequestStop", "Synchronize"}},
        {"Tvthread.TResourceFlag", {"Create", "Destroy"}},
        {"Tvthread.TSharingThread",
         {"Create", "Destroy", "AutoInitialize", "Notification", "SetResourceFlag", "Start", "WaitForResource",
          "DoneWithResource"}},
        {"Tvthread.ThreadError", {}},
        {"ControlMenu.TControlMenu",
         {"Create", "Destroy", "AutoInitialize", "AutoDestroy", "Notification", "Loaded", "Execute", "GetOutputMenu",
          "RestoreClick", "MoveClick", "SizeClick", "MinimizeClick", "MaximizeClick", "CloseClick"}},
        {"MorphBitButton.TMorphThread",
         {"Create", "Destroy", "AutoInitialize", "AutoDestroy", "Notification", "Loaded", "Start", "Execute",
          "Terminate"}},
        {"MorphBitButton.TMorphBitButton",
         {"Create",     "Destroy",   "AutoInitialize", "AutoDestroy", "Notification", "Loaded",      "Paint",
          "SetColor",   "SetGlyph",  "SetHAlign",      "SetVAlign",   "SetPercent",   "SetSpeed",    "SetStretch",
          "DblClick",   "MouseUp",   "CMEnabled",      "ChangeMorph", "GetBg",        "GetOffset",   "MorphEnter",
          "MorphLeave", "MouseEnter", "MouseLeave",    "WMSize",      "WNDProc"}},
    };
    // Builds the full list of export names from the table. A class gives its own name, one with
    // ".TypeInfo" and one for each method, so frame.TFrame with its ten methods gives twelve names
    // and Tvthread.ThreadError with none gives two.
    std::set<std::string> Expected;
    for (const char* Unit : {"frame", "Tvthread", "ControlMenu", "MorphBitButton", "TovrenPkg"}) {
        Expected.insert(std::string(Unit) + ".Initialization");
        Expected.insert(std::string(Unit) + ".Finalization");
    }
    // The units frame and TovrenPkg have initialisation and finalisation but no Register, so they
    // are left out here.
    for (const char* Unit : {"Tvthread", "ControlMenu", "MorphBitButton"}) Expected.insert(std::string(Unit) + ".Register");
    for (const char* Enum : {"Tvthread.ThreadStateType", "MorphBitButton.TButtonKind", "MorphBitButton.THAlign",
                             "MorphBitButton.TVAlign"})
        Expected.insert(std::string(Enum) + ".TypeInfo");
    for (const auto& [Class, Methods] : Classes) {
        Expected.insert(Class);
        Expected.insert(Class + ".TypeInfo");
        for (const std::string& M : Methods) Expected.insert(Class + "." + M);
    }

    TLanguage Language(nullptr);
    const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_PACKAGE_FILE);
    const std::vector<SysUtils::TPackageExport> Exports = SysUtils::GetPackageExports(Package);
    std::set<std::string> Names;
    for (const SysUtils::TPackageExport& E : Exports) {
        // A set would silently swallow a repeated name, and the comparison below would not notice
        // it; the result of insert does.
        EXPECT_TRUE(Names.insert(E.Name).second) << "twice: " << E.Name;
        EXPECT_NE(E.Address, nullptr) << E.Name;
    }
    // The comparison works both ways: a name that is missing and a name that was added both fail.
    // A change to the exported interface therefore has to be made in the table above as well.
    EXPECT_EQ(Names, Expected);
    // The names lead to the real things: the enumeration's information, the
    // procedure that registers, the class's type information.
    auto Address = [&](const std::string& AName) {
        for (const SysUtils::TPackageExport& E : Exports)
            if (E.Name == AName) return E.Address;
        // The cast makes this return the same type as the one above, as a lambda with a deduced
        // result requires. A name that is not exported gives null, so the results are checked
        // before use where they are dereferenced as enumeration information.
        return static_cast<void*>(nullptr);
    };
    // The address carries no type, so the cast must fit the kind of name. An enumeration's
    // ".TypeInfo" leads to a Classes::TEnumInfo, while a class's, such as ThreadError's below,
    // leads to a std::type_info. Mixing them up would compile and read the wrong layout.
    const auto* States = static_cast<const Classes::TEnumInfo*>(Address("Tvthread.ThreadStateType.TypeInfo"));
    ASSERT_NE(States, nullptr);
    EXPECT_EQ(States->Name, "ThreadStateType");
    EXPECT_EQ(States->Names, (std::vector<std::string>{"thdInactive", "thdSuspended", "thdActive"}));
    const auto* Kinds = static_cast<const Classes::TEnumInfo*>(Address("MorphBitButton.TButtonKind.TypeInfo"));
    ASSERT_NE(Kinds, nullptr);
    EXPECT_EQ(Kinds->Name, "TButtonKind");
    reinterpret_cast<void (*)()>(Address("Tvthread.Register"))();
    EXPECT_EQ(ClassNames("Thread"), std::vector<std::string>{"TResourceFlag"});
    // This is the mangled form used by the Itanium C++ ABI: a nested name made of an 8-letter
    // part, Tvthread, and an 11-letter part, ThreadError. Moving the class to another namespace
    // changes it.
    EXPECT_STREQ(static_cast<const std::type_info*>(Address("Tvthread.ThreadError.TypeInfo"))->name(),
                 "N8Tvthread11ThreadErrorE");
    // Everything is the package's own, but for the one method TMorphThread
    // inherits from the class library.
    std::set<std::string> Elsewhere;
    // Collects the exports whose address lies in another module. Comparing the whole set catches
    // both a further method that slipped in from outside and the inherited one becoming the
    // package's own.
    for (const SysUtils::TPackageExport& E : Exports)
        if (Windows::ModuleFromAddress(E.Address) != Package) Elsewhere.insert(E.Name);
    EXPECT_EQ(Elsewhere, std::set<std::string>{"MorphBitButton.TMorphThread.Loaded"});
    SysUtils::UnloadPackage(Package);
}

// A TMorphBitButton made through the loaded package: its glyph, against the
// default glyph's file.
void ExpectDefaultGlyph(const char* AFile) {
    // AFile only labels failure messages; the callers pass a language or a short phrase. The
    // package must be loaded already, because the class is looked up by name, and must stay loaded
    // until the button is deleted. A failing ASSERT leaves this function but not the test that
    // called it.
    Windows::Headless::Install();
    Classes::TComponent* Button = Classes::FindClass("TMorphBitButton")->Create(nullptr);
    ASSERT_NE(Button, nullptr);
    Graphics::TBitmap Expected;
    Expected.LoadFromFile(TOVREN_DEMOGLYPH_FILE);
    // The glyph property, by the class library's property information.
    const Classes::TPropInfo* Glyph = Button->ClassType()->FindProperty("Glyph");
    ASSERT_NE(Glyph, nullptr) << AFile;
    auto* Bitmap = dynamic_cast<Graphics::TBitmap*>(Glyph->GetObj(Button));
    ASSERT_NE(Bitmap, nullptr);
    ASSERT_EQ(Bitmap->Width(), Expected.Width());
    ASSERT_EQ(Bitmap->Height(), Expected.Height());
    // Both pictures are brought to three bytes a pixel so that their rows can be compared byte by
    // byte. Only Width * 3 bytes are compared, 225 for a width of 75, because the padding after
    // them is not part of the picture.
    Bitmap->SetPixelFormat(Graphics::pf24bit);
    Expected.SetPixelFormat(Graphics::pf24bit);
    for (int Row = 0; Row < Expected.Height(); ++Row)
        ASSERT_EQ(std::memcmp(Bitmap->ScanLine(Row), Expected.ScanLine(Row), size_t(Expected.Width()) * 3), 0)
            << AFile << " row " << Row;
    // The button's code lives in the package, so it has to go before the caller unloads it.
    delete Button;
}

// The package note is read from the file, nothing mapped, and holds the very
// record the loaded package gives as its PACKAGEINFO resource.
TEST(PackageNote, TheFileSaysWhatTheLoadedPackageSays) {
    TLanguage Language(nullptr);
    // A package still mapped from an earlier test would make the next check meaningless, so the
    // test stops here in that case.
    ASSERT_FALSE(IsMapped(TOVREN_PACKAGE_FILE));
    const SysUtils::TPackageInfo FromFile = SysUtils::ReadPackageFileInfo(TOVREN_PACKAGE_FILE);
    EXPECT_FALSE(IsMapped(TOVREN_PACKAGE_FILE));
    const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_PACKAGE_FILE);
    // The record read from the file is encoded again and compared with the raw resource, which
    // checks the fields and the byte layout at once.
    EXPECT_EQ(SysUtils::MakePackageInfo(FromFile), Resource(Package, "PACKAGEINFO", Windows::RT_RCDATA));
    SysUtils::UnloadPackage(Package);
}

namespace {

// An ELF image with one program header a segment (all but the ELF header and
// the table are the segments' bytes, in order), as the reader sees a file.
struct TSegment {
    uint32_t Type;
    std::vector<uint8_t> Bytes;
    // Goes into the program header as p_align. Note segments exist with 4-byte and 8-byte
    // alignment, and a reader needs the value to step from one note to the next.
    uint64_t Align = 4;
};
// Lays out the ELF header, then the program header table, then the segments' bytes with no gaps
// between them. Just the fields set here differ from zero, so the image is enough for a reader of
// program headers but could not be loaded.
std::vector<uint8_t> ElfImage(const std::vector<TSegment>& ASegments) {
    ElfW(Ehdr) Header{};
    std::memcpy(Header.e_ident, ELFMAG, SELFMAG);
    // The structures come from ElfW and so have the host's word size and byte order; the
    // identification bytes must say the same for a reader to accept them.
    Header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    Header.e_ident[EI_DATA] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    Header.e_ident[EI_VERSION] = EV_CURRENT;
    Header.e_type = ET_DYN;
    Header.e_phoff = sizeof Header;
    Header.e_phentsize = sizeof(ElfW(Phdr));
    Header.e_phnum = uint16_t(ASegments.size());
    std::vector<ElfW(Phdr)> Table;
    // The first segment starts right behind the table. On a 64-bit host the header takes 64 bytes
    // and an entry 56, so a single segment starts at 120 and the first of two at 176.
    uint64_t At = sizeof Header + ASegments.size() * sizeof(ElfW(Phdr));
    for (const TSegment& S : ASegments) {
        ElfW(Phdr) Entry{};
        Entry.p_type = S.Type;
        Entry.p_offset = At;
        Entry.p_filesz = S.Bytes.size();
        Entry.p_align = S.Align;
        Table.push_back(Entry);
        At += S.Bytes.size();
    }
    const auto* HeaderBytes = reinterpret_cast<const uint8_t*>(&Header);
    std::vector<uint8_t> Image(HeaderBytes, HeaderBytes + sizeof Header);
    Image.insert(Image.end(), reinterpret_cast<const uint8_t*>(Table.data()),
                 reinterpret_cast<const uint8_t*>(Table.data() + Table.size()));
    for (const TSegment& S : ASegments) Image.insert(Image.end(), S.Bytes.begin(), S.Bytes.end());
    return Image;
}
// Builds one ELF note: three words, the owner's name with its terminator, and the description, the
// last two padded with zeros to AAlign. The size words hold the lengths without padding. For the
// owner "Tovren" the name size is 7, and 12 + 6 bytes are extended by the terminator and padding
// to 20, where the description starts.
std::vector<uint8_t> Note(const std::string& AOwner, uint32_t AType, const std::vector<uint8_t>& ADesc,
                          size_t AAlign = 4) {
    std::vector<uint8_t> Bytes(12);
    const uint32_t Words[3] = {uint32_t(AOwner.size() + 1), uint32_t(ADesc.size()), AType};
    std::memcpy(Bytes.data(), Words, 12);
    Bytes.insert(Bytes.end(), AOwner.begin(), AOwner.end());
    Bytes.resize((Bytes.size() + 1 + AAlign - 1) / AAlign * AAlign);
    Bytes.insert(Bytes.end(), ADesc.begin(), ADesc.end());
    Bytes.resize((Bytes.size() + AAlign - 1) / AAlign * AAlign);
    return Bytes;
}
// Appends the parts in the order given, so that several notes can share one segment.
template <typename... TParts>
std::vector<uint8_t> Joined(const TParts&... AParts) {
    std::vector<uint8_t> All;
    (All.insert(All.end(), AParts.begin(), AParts.end()), ...);
    return All;
}

}  // namespace

TEST(PackageNote, OneNoteInANoteSegmentTellsAPackage) {
    using SysUtils::TPackageNoteFind;
    const std::vector<uint8_t> Record = SysUtils::MakePackageInfo({SysUtils::pfPackageModule, {"TovrenRtl"}, {"U"}});
    const std::vector<uint8_t> Own = Note("Tovren", SysUtils::PackageNoteType, Record);
    const std::vector<uint8_t> BuildId = Note("GNU", 3, std::vector<uint8_t>(20, 7));
    const std::vector<uint8_t> Property = Note("GNU", 5, std::vector<uint8_t>(16, 0), 8);
    // The note loses its last eight bytes while its size word keeps the old length. Padding
    // accounts for at most three of them, so the description now reaches past the end of the
    // segment.
    std::vector<uint8_t> CutShort = Own;
    CutShort.resize(CutShort.size() - 8);
    std::vector<uint8_t> TableAway = ElfImage({{PT_NOTE, Own}});
    // Moves the table's offset to eight bytes before the end of the image. Even one program header
    // is longer than that, so reading it has to fail.
    reinterpret_cast<ElfW(Ehdr)*>(TableAway.data())->e_phoff = TableAway.size() - 8;
    const struct {
        const char* Case;
        std::vector<uint8_t> Image;
        TPackageNoteFind Expected;
    } Cases[] = {
        {"the note alone", ElfImage({{PT_NOTE, Own}}), TPackageNoteFind::Found},
        {"after a build id", ElfImage({{PT_LOAD, {}}, {PT_NOTE, Joined(BuildId, Own)}}), TPackageNoteFind::Found},
        {"after an 8-aligned property segment", ElfImage({{PT_NOTE, Property, 8}, {PT_NOTE, Own}}),
         TPackageNoteFind::Found},
        {"outside any note segment", ElfImage({{PT_LOAD, Own}}), TPackageNoteFind::NoNote},
        {"another type", ElfImage({{PT_NOTE, Note("Tovren", 2, Record)}}), TPackageNoteFind::NoNote},
        {"another owner", ElfImage({{PT_NOTE, Note("Tovrex", SysUtils::PackageNoteType, Record)}}),
         TPackageNoteFind::NoNote},
        {"two of them", ElfImage({{PT_NOTE, Own}, {PT_NOTE, Own}}), TPackageNoteFind::NoNote},
        {"cut short", ElfImage({{PT_NOTE, CutShort}}), TPackageNoteFind::NoNote},
        {"program headers past the end", TableAway, TPackageNoteFind::NotElf},
        {"no ELF header", {Record.begin(), Record.end()}, TPackageNoteFind::NotElf},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        // Stands in for reading a file and refuses ranges that are not wholly inside the image.
        // The offset is tested first so that the subtraction cannot wrap, and no sum is formed
        // that could overflow. In an image of 200 bytes, 56 bytes at offset 192 are refused
        // because only 8 remain.
        const auto Read = [&](uint64_t AOffset, void* AOut, size_t ASize) {
            if (AOffset > C.Image.size() || ASize > C.Image.size() - AOffset) return false;
            std::memcpy(AOut, C.Image.data() + AOffset, ASize);
            return true;
        };
        std::vector<uint8_t> Found;
        EXPECT_EQ(SysUtils::FindPackageNote(C.Image.size(), Read, Found), C.Expected);
        // The output must stay empty in all the cases that find no note, so a caller cannot
        // mistake a half-read record for a result.
        EXPECT_EQ(Found, C.Expected == TPackageNoteFind::Found ? Record : std::vector<uint8_t>{});
    }
}

TEST(Package, LocalisedResourceModuleServesResourcesButNotTheDefaultGlyph) {
    // The language picks l10n/libTovrenPkg.so.xx; an encoding and a modifier do not count.
    TLanguage Language("xx.UTF-8@test");
    // With no country in the setting there is a single candidate: the package's own path with the
    // language added.
    EXPECT_EQ(System::ResourceModuleCandidates("/p/libTovrenPkg.so"),
              std::vector<std::string>{"/p/libTovrenPkg.so.xx"});
    const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_L10N_PACKAGE_FILE);
    const HINSTANCE Localised = System::FindResourceHInstance(Package);
    EXPECT_NE(Localised, Package);
    EXPECT_TRUE(IsMapped(TOVREN_L10N_DIR "/libTovrenPkg.so.xx"));
    // Its palette pictures are the other ones.
    for (const char* Name : {"TCONTROLMENU", "TMORPHBITBUTTON", "DEMOGLYPH"}) {
        const std::vector<uint8_t> Own = Resource(Package, Name, Windows::RT_BITMAP);
        const std::vector<uint8_t> Other = Resource(Localised, Name, Windows::RT_BITMAP);
        // A picture missing from the localised module would come back empty and count as different
        // below, so it is ruled out first.
        ASSERT_FALSE(Other.empty()) << Name;
        EXPECT_NE(Own, Other) << Name;
    }
    // The localised module has a different DEMOGLYPH, as the loop has just shown, yet a new button
    // must show the one from the package's own file.
    ExpectDefaultGlyph("with a localised module");
    SysUtils::UnloadPackage(Package);
    // The localised module belongs to its package: unloading the package has to release it too,
    // without a call of its own.
    EXPECT_FALSE(IsMapped(TOVREN_L10N_DIR "/libTovrenPkg.so.xx"));
}

TEST(Package, WithoutLocalisedModuleThePackageServesItself) {
    for (const char* Lang : {"C", "POSIX", "de_DE.UTF-8"}) {
        SCOPED_TRACE(Lang);
        TLanguage Language(Lang);
        const HINSTANCE Package = SysUtils::LoadPackage(TOVREN_L10N_PACKAGE_FILE);
        // With no localised module in use, the lookup answers with the package itself, so callers
        // can use the result without a special case.
        EXPECT_EQ(System::FindResourceHInstance(Package), Package);
        ExpectDefaultGlyph(Lang);
        SysUtils::UnloadPackage(Package);
    }
    // ll_CC before ll.
    TLanguage Language("de_AT");
    EXPECT_EQ(System::ResourceModuleCandidates("libX.so"),
              (std::vector<std::string>{"libX.so.de_AT", "libX.so.de"}));
}

TEST(Package, LoadFailuresLeaveNothingLoaded) {
    TLanguage Language(nullptr);
    const std::string NotALibrary = std::string(TOVREN_PACKAGE_SOURCE_DIR) + "/TovrenPkg.exports";
    const TScratch Scratch;
    const std::string Marker = Scratch / "marks";
    // LoadPackage runs in this process, so the fakes find the marker's path in the test's own
    // environment.
    TScopedEnv MarkerEnv("TOVREN_FAKE_MARKER", Marker.c_str());
    // Marks: what of the file ran. What the file itself says it is (its note)
    // refuses it before the dynamic loader opens it: a file that is not a
    // package, and a package whose required package is missing, run nothing.
    struct TCase {
        std::string File;
        std::string Message;
        std::vector<const char*> Env;
        std::string Marks;
    };
    const TCase Cases[] = {
        {"/nonexistent/libTovrenPkg.so", "No such file", {}, ""},
        {NotALibrary, "Cannot load package", {}, ""},
        {TOVREN_RTL_SHARED_FILE, "is not a package", {}, ""},
        {TOVREN_NOT_A_PACKAGE_FILE, "is not a package", {}, ""},
        {TOVREN_FAKE_MISSING_FILE, "requires package TovrenNowhere", {}, ""},
        {TOVREN_FAKE_THROWS_FILE, "Cannot initialise unit FakeUnit", {"TOVREN_FAKE_INIT_THROWS"},
         "opened\ninitialised\n"},
    };
    const std::vector<HINSTANCE> Before = System::EnumModules();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.File);
        // Marks left by an earlier case would be taken for this one's. Removing a file that does
        // not exist is no error.
        std::filesystem::remove(Marker);
        // Holds the variables of this case until the end of the loop body, which keeps
        // TOVREN_FAKE_INIT_THROWS from reaching another case.
        std::vector<std::unique_ptr<TScopedEnv>> Env;
        for (const char* Name : C.Env) Env.push_back(std::make_unique<TScopedEnv>(Name, "1"));
        try {
            SysUtils::LoadPackage(C.File);
            // Reached only if the load succeeded. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const EPackageError& E) {
            EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
        }
        EXPECT_EQ(Marks(Marker), C.Marks);
        EXPECT_EQ(System::EnumModules(), Before);
        EXPECT_TRUE(Classes::PalettePages().empty());
    }
    // The second of these files had been opened and its unit started before it threw, so the
    // failed load must also have closed it again.
    for (const char* File : {TOVREN_FAKE_MISSING_FILE, TOVREN_FAKE_THROWS_FILE}) EXPECT_FALSE(IsMapped(File)) << File;
}

TEST(PaletteHost, InstallsThePackageAndWritesItsImages) {
    const std::string Dir = std::string(TOVREN_L10N_DIR) + "/host-images";
    // Pictures from an earlier run would satisfy the check at the end even if the host wrote none.
    std::filesystem::remove_all(Dir);
    TChildProcess Host({TOVREN_PALETTE_HOST, "--export-images", Dir, TOVREN_PACKAGE_FILE}, {"LANG", "LC_ALL"});
    ASSERT_TRUE(Host.Started());
    const std::optional<int> Status = Host.WaitFor(60000);
    // No value means that the host did not finish within the 60 seconds, so there is no status to
    // look at.
    ASSERT_TRUE(Status.has_value());
    EXPECT_TRUE(TChildProcess::Succeeded(*Status)) << Host.Errors();
    for (const char* Name : PackageClasses) EXPECT_TRUE(std::filesystem::exists(Dir + "/" + Name + ".png")) << Name;
}

TEST(PaletteHost, BadInputGetsAMessageAndAFailingStatus) {
    const std::string NotALibrary = std::string(TOVREN_PACKAGE_SOURCE_DIR) + "/TovrenPkg.exports";
    // The search for the message is case-sensitive. The throwing fake is started here without
    // TOVREN_FAKE_INIT_THROWS, so it is expected to get through its initialisation and fail in
    // Register, unlike in the loader test above.
    const std::pair<std::vector<std::string>, std::string> Cases[] = {
        {{"/nonexistent/libTovrenPkg.so"}, "no such file"},
        {{NotALibrary}, "Cannot load package"},
        {{TOVREN_RTL_SHARED_FILE}, "is not a package"},
        {{TOVREN_FAKE_MISSING_FILE}, "requires package TovrenNowhere"},
        {{TOVREN_FAKE_THROWS_FILE}, "FakeUnit.Register failed: the palette is closed"},
        {{TOVREN_FAKE_RUNONLY_FILE}, "is not a design-time package"},
        {{"--frobnicate", TOVREN_PACKAGE_FILE}, "unknown option"},
        {{}, "usage:"},
    };
    for (const auto& [Args, Message] : Cases) {
        std::vector<std::string> Argv{TOVREN_PALETTE_HOST};
        Argv.insert(Argv.end(), Args.begin(), Args.end());
        // The last case passes no arguments, so Argv then holds the program alone and has no
        // element 1.
        SCOPED_TRACE(Argv.size() > 1 ? Argv[1] : "(no arguments)");
        TChildProcess Host(Argv);
        ASSERT_TRUE(Host.Started());
        const std::optional<int> Status = Host.WaitFor(60000);
        ASSERT_TRUE(Status.has_value());
        EXPECT_TRUE(TChildProcess::Failed(*Status));
        EXPECT_NE(Host.Errors().find(Message), std::string::npos) << Host.Errors();
    }
}

// Told from the file alone: a library that is no package, a run-only package
// and a package whose required package is missing are refused before the
// dynamic loader opens them (their constructors mark their opening).
TEST(PaletteHost, RefusesWhatItCannotInstallBeforeAnyOfItRuns) {
    const TScratch Scratch;
    const std::string Marker = Scratch / "marks";
    const std::pair<const char*, const char*> Cases[] = {
        {TOVREN_NOT_A_PACKAGE_FILE, " is not a package"},
        {TOVREN_FAKE_RUNONLY_FILE, " is not a design-time package"},
        {TOVREN_FAKE_MISSING_FILE, "requires package TovrenNowhere"},
    };
    for (const auto& [File, Message] : Cases) {
        SCOPED_TRACE(File);
        std::filesystem::remove(Marker);
        // The variable is handed to the child process, where the loading would happen; the test's
        // own environment stays as it is.
        TChildProcess Host({TOVREN_PALETTE_HOST, File}, {"TOVREN_FAKE_MARKER=" + Marker});
        ASSERT_TRUE(Host.Started());
        const std::optional<int> Status = Host.WaitFor(60000);
        ASSERT_TRUE(Status.has_value());
        // The exit status has a meaning only if the process ended normally, so that is tested
        // first. A host killed by a signal does not pass as a refusal.
        EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 1) << *Status;
        EXPECT_NE(Host.Errors().find(Message), std::string::npos) << Host.Errors();
        EXPECT_EQ(Marks(Marker), "");
    }
}

// Anything but a regular file (after symbolic links) is refused at once, with
// status 1: reading a FIFO would wait for a writer for ever.
TEST(PaletteHost, RefusesAnythingButARegularFile) {
    const TScratch Scratch;
    const std::string Fifo = Scratch / "fifo", Socket = Scratch / "socket", Folder = Scratch / "folder";
    const std::string FifoLink = Scratch / "fifo-link", PackageLink = Scratch / "libTovrenPkg.so";
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(Folder));
    std::filesystem::create_symlink(Fifo, FifoLink);
    // A link to a real package, used at the end to show that links as such are accepted. Removing
    // the scratch folder deletes the link and leaves the package.
    std::filesystem::create_symlink(TOVREN_PACKAGE_FILE, PackageLink);
    const int Listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Listener, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // The path is copied with its terminator, so it must be strictly shorter than the fixed array
    // in the address. A long temporary folder name stops the test here instead of writing past it.
    ASSERT_LT(Socket.size(), sizeof Address.sun_path);
    std::memcpy(Address.sun_path, Socket.c_str(), Socket.size() + 1);
    // Binding is what creates the socket's file, and that file is all the test needs; nobody
    // listens or connects.
    ASSERT_EQ(bind(Listener, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);

    for (const std::string& File : {Fifo, FifoLink, Folder, Socket, std::string("/dev/null")}) {
        SCOPED_TRACE(File);
        TChildProcess Host({TOVREN_PALETTE_HOST, File});
        ASSERT_TRUE(Host.Started());
        const std::optional<int> Status = Host.WaitFor(20000);
        if (!Status) {
            ADD_FAILURE() << "still waiting after 20 s (killed)";
            // The failure is recorded and the loop goes on, so one kind of file that makes the
            // host wait does not hide the results for the others.
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 1) << *Status;
        // The message has to name the path as it was given: for the link that is the link's own
        // path, not the FIFO behind it.
        EXPECT_NE(Host.Errors().find(File + " is not a regular file"), std::string::npos) << Host.Errors();
    }
    close(Listener);

    // The counterpart of the refusals: a symbolic link that ends at a regular package file is
    // followed and the package installs.
    TChildProcess Host({TOVREN_PALETTE_HOST, PackageLink});
    ASSERT_TRUE(Host.Started());
    const std::optional<int> Status = Host.WaitFor(60000);
    ASSERT_TRUE(Status.has_value());
    EXPECT_TRUE(TChildProcess::Succeeded(*Status)) << Host.Errors();
}
