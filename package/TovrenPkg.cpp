// The package's main unit: its resources and the loader's tables.
#include "package/TovrenPkg.h"

#include <cstdint>
#include <vector>

#include "classlib/Packages.h"
#include "controlmenu/ControlMenu.h"
#include "frame/frame.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/windows.h"
#include "thread/Tvthread.h"

namespace TovrenPkg {

void Initialization() {}
void Finalization() {}

}  // namespace TovrenPkg

namespace {

const char* const Description = "Tovren Halvick Components";

// The package's information, once: the compiler writes it into the package
// note, which hosts read from the file before loading it, and the same bytes
// are the PACKAGEINFO resource.
constexpr auto Info = [] {
    return SysUtils::PackageInfoLiteral(SysUtils::pfPackageModule | SysUtils::pfDesignOnly, {"TovrenRtl"},
                                        {"TovrenPkg", "MorphBitButton", "frame", "Tvthread", "ControlMenu"});
};
TOVREN_PACKAGE_NOTE constexpr auto InfoNote = SysUtils::MakePackageNote<Info>();

// DESCRIPTION, PACKAGEINFO and PACKAGEOPTIONS (layouts in classlib/Packages.h),
// registered when the module loads with the module's other resources (the
// bitmaps' table, generated at build time).
struct TPackageResources {
    std::vector<uint8_t> Text = SysUtils::MakePackageDescription(Description);
    std::vector<uint8_t> Options = SysUtils::MakePackageOptions({
        {"Description", Description},
        {"DesignOnly", "1"},
        {"RunOnly", "0"},
        {"ImplicitBuild", "0"},
    });

    TPackageResources() {
        const Windows::TResourceEntry Entries[] = {
            {"DESCRIPTION", Windows::RT_RCDATA, Text.data(), Text.size()},
            {"PACKAGEINFO", Windows::RT_RCDATA, InfoNote.Record, InfoNote.RecordSize},
            {"PACKAGEOPTIONS", Windows::RT_RCDATA, Options.data(), Options.size()},
        };
        Windows::RegisterModuleResources(HInstance, Entries, std::size(Entries));
    }
    ~TPackageResources() { Windows::UnregisterModuleResources(HInstance); }
} PackageResources;

// Exported members that are defined in their class: emitted here, so that the
// package's interface holds them (TovrenPkg.exports).
[[gnu::used]] const auto KeepSetPixel = &frame::TFrame::SetPixel;
[[gnu::used]] const auto KeepExecute = &ControlMenu::TControlMenu::Execute;
[[gnu::used]] const auto KeepGetBg = &MorphBitButton::TMorphBitButton::GetBg;

// In initialisation order: each unit after those it uses.
const SysUtils::TPackageUnitEntry Units[] = {
    {"frame", &frame::Initialization, &frame::Finalization},
    {"Tvthread", &Tvthread::Initialization, &Tvthread::Finalization},
    {"ControlMenu", &ControlMenu::Initialization, &ControlMenu::Finalization},
    {"MorphBitButton", &MorphBitButton::Initialization, &MorphBitButton::Finalization},
    {"TovrenPkg", &TovrenPkg::Initialization, &TovrenPkg::Finalization},
};

}  // namespace

extern "C" const SysUtils::TPackageUnitTable tovren_package_units = {std::size(Units), Units};
