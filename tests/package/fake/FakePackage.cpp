// A package that cannot be installed, for the loader's and the host's failures:
//   TOVREN_FAKE_MISSING  requires a package that is nowhere;
//   TOVREN_FAKE_THROWS   its Register throws, and its unit's initialisation
//                        throws too when TOVREN_FAKE_INIT_THROWS is set;
//   TOVREN_FAKE_RUNONLY  a run-only package (no designer installs it).
// Each one marks its opening and its unit's initialisation (MarkOnLoad.cpp).
#include <cstdlib>
#include <vector>

#include "classlib/Packages.h"
#include "platform/windows.h"

void TovrenFakeMark(const char* AWhat);

namespace FakeUnit {
void Initialization() {
    TovrenFakeMark("initialised");
    if (std::getenv("TOVREN_FAKE_INIT_THROWS")) throw SysUtils::Exception("not today");
}
void Finalization() {}
}  // namespace FakeUnit

extern "C" [[gnu::visibility("default")]] void tovren_fake_register() {
    throw SysUtils::Exception("the palette is closed");
}

namespace {

constexpr auto Info = [] {
#ifdef TOVREN_FAKE_RUNONLY
    constexpr uint16_t Use = SysUtils::pfRunOnly;
#else
    constexpr uint16_t Use = SysUtils::pfDesignOnly;
#endif
#ifdef TOVREN_FAKE_MISSING
    return SysUtils::PackageInfoLiteral(SysUtils::pfPackageModule | Use, {"TovrenRtl", "TovrenNowhere"}, {"FakeUnit"});
#else
    return SysUtils::PackageInfoLiteral(SysUtils::pfPackageModule | Use, {"TovrenRtl"}, {"FakeUnit"});
#endif
};
TOVREN_PACKAGE_NOTE constexpr auto InfoNote = SysUtils::MakePackageNote<Info>();

struct TResources {
    TResources() {
        const Windows::TResourceEntry Entry{"PACKAGEINFO", Windows::RT_RCDATA, InfoNote.Record, InfoNote.RecordSize};
        Windows::RegisterModuleResources(HInstance, &Entry, 1);
    }
    ~TResources() { Windows::UnregisterModuleResources(HInstance); }
} Resources;

const SysUtils::TPackageUnitEntry Units[] = {{"FakeUnit", &FakeUnit::Initialization, &FakeUnit::Finalization}};
const SysUtils::TPackageExportEntry Exports[] = {{"FakeUnit.Register", "tovren_fake_register"}};

}  // namespace

extern "C" const SysUtils::TPackageUnitTable tovren_package_units = {1, Units};
extern "C" const SysUtils::TPackageExportTable tovren_package_exports = {1, Exports};
