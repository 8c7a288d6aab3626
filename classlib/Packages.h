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
//     flag; a DESCRIPTION resource (UTF-16LE text and a NUL) is optional;
//   - the same record in an ELF note (below), read before the file is loaded.
//
// Packages are loaded and unloaded on the main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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

// The record's bytes, one at a time, to APut: the one writer of the layout,
// for MakePackageInfo at run time and MakePackageNote at compile time.
template <typename TRequires, typename TContains, typename TPut>
constexpr void WritePackageInfo(uint16_t AFlags, const TRequires& ARequires, const TContains& AContains, TPut&& APut) {
    auto Word = [&](size_t AValue) {
        if (AValue > 0xffff) throw EPackageError("Too many names for a package record");
        APut(uint8_t(AValue & 0xff));
        APut(uint8_t(AValue >> 8));
    };
    auto Names = [&](const auto& AList) {
        Word(AList.size());
        for (const auto& Name : AList) {
            if (Name.size() > 255) throw EPackageError("Name too long for a package record");
            APut(uint8_t(Name.size()));
            for (const char C : Name) APut(uint8_t(C));
        }
    };
    for (const char C : {'T', 'V', 'P', 'I'}) APut(uint8_t(C));
    Word(1);
    Word(AFlags);
    Names(ARequires);
    Names(AContains);
}
std::vector<uint8_t> MakePackageInfo(const TPackageInfo& AInfo);
TPackageInfo ParsePackageInfo(const void* AData, size_t ASize);

// ---- the package note -------------------------------------------------------
//
// A package carries its PACKAGEINFO record a second time, in an ELF note
// (owner "Tovren", type PackageNoteType) of a PT_NOTE segment, so that what a
// file is can be told from the file, before anything of it runs: dlopen runs a
// library's constructors, and loading a package initialises its units. Its
// main unit declares its information once and makes both from it:
//
//   constexpr auto Info = [] {
//       return SysUtils::PackageInfoLiteral(SysUtils::pfPackageModule | SysUtils::pfDesignOnly,
//                                           {"TovrenRtl"}, {"MyUnit"});
//   };
//   TOVREN_PACKAGE_NOTE constexpr auto InfoNote = SysUtils::MakePackageNote<Info>();
//
// and registers InfoNote.Record (InfoNote.RecordSize bytes) as its PACKAGEINFO
// resource. One note a package; ReadPackageFileInfo refuses a file with two.
inline constexpr char PackageNoteOwner[] = "Tovren";
constexpr uint32_t PackageNoteType = 1;
// The note must lie in its section as the note layout has it: aligned to 4
// (not the 32 a compiler gives large objects) and without the red zones
// AddressSanitizer puts after globals (clang's; GCC leaves a global with a
// section of its own alone).
#if defined(__clang__)
#define TOVREN_PACKAGE_NOTE \
    [[gnu::used, gnu::section(".note.tovren.package"), clang::no_sanitize("address")]] alignas(4)
#else
#define TOVREN_PACKAGE_NOTE [[gnu::used, gnu::section(".note.tovren.package")]] alignas(4)
#endif

template <size_t ARequires, size_t AContains>
struct TPackageInfoLiteral {
    uint16_t Flags;
    std::array<std::string_view, ARequires> Requires;
    std::array<std::string_view, AContains> Contains;
};
template <size_t ARequires, size_t AContains>
constexpr TPackageInfoLiteral<ARequires, AContains> PackageInfoLiteral(
    uint16_t AFlags, const std::string_view (&ARequiresList)[ARequires],
    const std::string_view (&AContainsList)[AContains]) {
    TPackageInfoLiteral<ARequires, AContains> Info{AFlags, {}, {}};
    for (size_t I = 0; I < ARequires; ++I) Info.Requires[I] = ARequiresList[I];
    for (size_t I = 0; I < AContains; ++I) Info.Contains[I] = AContainsList[I];
    return Info;
}

// An ELF note as it lies in the file (the file's byte order is the machine's):
// name size, descriptor size, type, the owner's name and the record, each
// padded to 4 bytes.
template <size_t ASize>
struct TPackageNote {
    uint32_t OwnerSize = sizeof(PackageNoteOwner);
    uint32_t RecordSize = ASize;
    uint32_t Type = PackageNoteType;
    char Owner[(sizeof(PackageNoteOwner) + 3) / 4 * 4] = {};
    uint8_t Record[(ASize + 3) / 4 * 4] = {};
};

template <typename TInfo>
consteval size_t PackageInfoSize(const TInfo& AInfo) {
    size_t Count = 0;
    WritePackageInfo(AInfo.Flags, AInfo.Requires, AInfo.Contains, [&](uint8_t) { ++Count; });
    return Count;
}
template <auto AInfo>
consteval auto MakePackageNote() {
    const auto Info = AInfo();
    TPackageNote<PackageInfoSize(AInfo())> Note;
    for (size_t I = 0; I < sizeof(PackageNoteOwner); ++I) Note.Owner[I] = PackageNoteOwner[I];
    size_t At = 0;
    WritePackageInfo(Info.Flags, Info.Requires, Info.Contains, [&](uint8_t AByte) { Note.Record[At++] = AByte; });
    return Note;
}

// What an ELF image says of itself, as far as the note goes.
enum class TPackageNoteFind {
    NotElf,  // not an ELF shared object of this machine's class and byte order, or a broken one
    NoNote,  // an ELF shared object without a package note (or with two)
    Found,   // the record is in ARecord
};
// Reads ASize bytes at AOffset into AData; false when they are not all there.
using TImageReader = std::function<bool(uint64_t AOffset, void* AData, size_t ASize)>;
// Looks for the package note in an ELF image of AImageSize bytes, reading only
// its header, its program headers and its note segments, each checked against
// the image's size first: the image is untrusted input.
TPackageNoteFind FindPackageNote(uint64_t AImageSize, const TImageReader& ARead, std::vector<uint8_t>& ARecord);
// The information of the package file AFile, from its note, without loading
// it. EPackageError when AFile is not a regular file (after symbolic links),
// cannot be read, is not an ELF shared object ("Cannot load package ...") or
// is not a package (no note, a bad record, no package-module flag: "... is not
// a package").
TPackageInfo ReadPackageFileInfo(const std::string& AFile);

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

// Loads a package by file name (a name without '/' is looked for in the
// folders of LD_LIBRARY_PATH, then the run-time library's folder, then the
// system's library folders): reads its note (ReadPackageFileInfo: nothing of a
// file that is not a package runs), loads the packages it requires (other than
// the run-time library "TovrenRtl": lib<Name>.so next to it, else by name as
// above), opens it, checks that it is a package bound to this run-time library, enters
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
