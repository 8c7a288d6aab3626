// Packages: shared libraries of components that a program (a designer, the
// palette host) loads at run time. A package binds to the shared run-time
// library (Tovren::RtlShared), and so must the program that loads it: both then
// share one class registry, one palette and one list of modules.
//
// What makes a shared library one of our packages:
//   - two C symbols: tovren_package_units, its units in initialisation
//     (dependency) order with their Initialization and Finalization entries, and
//     tovren_package_exports, its exported interface under qualified names
//     ("frame.TFrame.Fill") with the symbol each one names;
//   - an RT_RCDATA resource PACKAGEINFO (layout below) with the package-module
//     flag; a DESCRIPTION resource (UTF-16LE text and a NUL) is optional.
//
// Packages are loaded and unloaded on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "platform/visibility.h"
#include "platform/windows.h"

TOVREN_PUBLIC_BEGIN

namespace SysUtils {

TOVREN_EXCEPTION(EPackageError, Exception);

// One unit of a package.
struct TPackageUnitEntry {
    const char* Name;
    void (*Initialization)();
    void (*Finalization)();
};
struct TPackageUnitTable {
    size_t Count;
    const TPackageUnitEntry* Units;
};
// One exported name and the (mangled) symbol it stands for.
struct TPackageExportEntry {
    const char* QualifiedName;
    const char* Symbol;
};
struct TPackageExportTable {
    size_t Count;
    const TPackageExportEntry* Exports;
};

// ---- PACKAGEINFO ------------------------------------------------------------
//
// All numbers little-endian; a string is a 1-byte length and that many bytes of
// UTF-8 (no NUL):
//   offset 0  4 bytes  magic "TVPI"
//          4  uint16   layout version, 1
//          6  uint16   flags (TPackageFlag bits)
//          8  uint16   number of required packages, then each one's name
//             uint16   number of contained units, then each unit's name
// Nothing may follow. A reader refuses anything else (EPackageError).
enum TPackageFlag : uint16_t {
    pfPackageModule = 0x0001,  // a package, not a program or plain library
    pfDesignOnly = 0x0002,     // for designers only: programs compile the units in
    pfRunOnly = 0x0004,        // for programs only
};
struct TPackageInfo {
    uint16_t Flags = 0;
    std::vector<std::string> Requires;
    std::vector<std::string> Contains;
};
std::vector<uint8_t> MakePackageInfo(const TPackageInfo& AInfo);
TPackageInfo ParsePackageInfo(const void* AData, size_t ASize);

// ---- PACKAGEOPTIONS ---------------------------------------------------------
//
// The options the package was built with, as name/value pairs (the description
// among them):
//   offset 0  4 bytes  magic "TVPO"
//          4  uint16   layout version, 1
//          6  uint16   number of options, then each one as a string (name, as
//                      PACKAGEINFO's) and a uint16 length and that many bytes of
//                      UTF-8 (value)
struct TPackageOption {
    std::string Name;
    std::string Value;
};
std::vector<uint8_t> MakePackageOptions(const std::vector<TPackageOption>& AOptions);
std::vector<TPackageOption> ParsePackageOptions(const void* AData, size_t ASize);

// ---- DESCRIPTION ------------------------------------------------------------
//
// UTF-16LE text ending in a NUL character.
std::vector<uint8_t> MakePackageDescription(const std::string& AUtf8);

// ---- loading ----------------------------------------------------------------

// Loads a package by file name (a name without '/' is looked up by the dynamic
// loader's search path): opens it, checks that it is a package bound to this
// run-time library, loads the packages it requires (other than the run-time
// library "TovrenRtl": lib<Name>.so next to it, else by the search path), enters
// it in the module list (System::RegisterModule) with its localised resource
// module (System::LoadResourceModule), and initialises its units in order.
// Loading a loaded package again counts: it returns the same handle, and each
// load needs an unload. EPackageError, with nothing left loaded, when any step
// fails (the message names the file, the required package or the unit).
Windows::HINSTANCE LoadPackage(const std::string& AName);
// Finalises the units in reverse order, removes the package's classes from the
// class registry and the palette, removes it from the module list (closing its
// resource module), closes it and unloads the packages it required.
// EPackageError for a handle LoadPackage did not give.
void UnloadPackage(Windows::HINSTANCE AModule);

// PACKAGEINFO of a module (a package need not be loaded for this, only mapped).
TPackageInfo GetPackageInfo(Windows::HINSTANCE AModule);
// DESCRIPTION as UTF-8, from the module's resource module (the module itself
// when that has none); empty when there is none.
std::string GetPackageDescription(Windows::HINSTANCE AModule);
// The file a loaded package was opened from; empty for anything else.
std::string GetPackageFileName(Windows::HINSTANCE AModule);

struct TPackageExport {
    std::string Name;
    void* Address;
};
// The package's exported names, each with its address, in the package's order.
// EPackageError when the module is not a loaded package or a symbol is missing.
std::vector<TPackageExport> GetPackageExports(Windows::HINSTANCE AModule);

// Called after each unit's Initialization (AInitialized true) and after each
// unit's Finalization (false). One hook; an empty function removes it.
using TPackageUnitHook = std::function<void(const std::string& AUnit, bool AInitialized)>;
void SetPackageUnitHook(TPackageUnitHook AHook);

}  // namespace SysUtils

extern "C" {
// Defined by the run-time library: a package's loader compares its address with
// what the package's own binding resolves it to.
extern const char tovren_rtl_identity;
// Defined by each package.
extern const SysUtils::TPackageUnitTable tovren_package_units;
extern const SysUtils::TPackageExportTable tovren_package_exports;
}

TOVREN_PUBLIC_END
