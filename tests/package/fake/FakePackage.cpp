// A package that cannot be installed, for the loader's and the host's failures:
//   TOVREN_FAKE_MISSING  requires a package that is nowhere;
//   TOVREN_FAKE_THROWS   its Register throws, and its unit's initialisation
//                        throws too when TOVREN_FAKE_INIT_THROWS is set.
#include <cstdlib>
#include <vector>

#include "classlib/Packages.h"
#include "platform/windows.h"

namespace FakeUnit {
void Initialization() {
    if (std::getenv("TOVREN_FAKE_INIT_THROWS")) throw SysUtils::Exception("not today");
}
void Finalization() {}
}  // namespace FakeUnit

extern "C" [[gnu::visibility("default")]] void tovren_fake_register() {
    throw SysUtils::Exception("the palette is closed");
}

namespace {

struct TResources {
    std::vector<uint8_t> Info = SysUtils::MakePackageInfo({
        uint16_t(SysUtils::pfPackageModule | SysUtils::pfDesignOnly),
#ifdef TOVREN_FAKE_MISSING
        {"TovrenRtl", "TovrenNowhere"},
#else
        {"TovrenRtl"},
#endif
        {"FakeUnit"},
    });
    TResources() {
        const Windows::TResourceEntry Entry{"PACKAGEINFO", Windows::RT_RCDATA, Info.data(), Info.size()};
        Windows::RegisterModuleResources(HInstance, &Entry, 1);
    }
    ~TResources() { Windows::UnregisterModuleResources(HInstance); }
} Resources;

const SysUtils::TPackageUnitEntry Units[] = {{"FakeUnit", &FakeUnit::Initialization, &FakeUnit::Finalization}};
const SysUtils::TPackageExportEntry Exports[] = {{"FakeUnit.Register", "tovren_fake_register"}};

}  // namespace

extern "C" const SysUtils::TPackageUnitTable tovren_package_units = {1, Units};
extern "C" const SysUtils::TPackageExportTable tovren_package_exports = {1, Exports};
