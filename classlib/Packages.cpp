// Loading and unloading packages; their information records.
#include "classlib/Packages.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "classlib/Classes.h"
#include "platform/modules.h"

// Loads packages as shared libraries, keeps a counted list of them, and reads and writes their
// binary records. LoadPackage finds the file, reads its note, loads what it requires, opens it,
// checks it and initialises its units before listing it. UnloadPackage undoes those steps once the
// count reaches zero. The list and the unit hook are shared state without a lock, so calls belong
// on the main thread. The constant below matters by its address, not its value: that address tells
// LoadPackage whether a package is bound to this copy of the run-time library, and FindPackageFile
// where the library lies.
extern "C" const char tovren_rtl_identity = 0;

namespace SysUtils {

namespace {

// Both parsers refuse a record with another version. WritePackageInfo in the header writes a
// literal 1, so the two must change together or ParsePackageInfo would refuse what MakePackageInfo
// makes.
constexpr uint16_t PackageLayoutVersion = 1;
// The run-time library every package binds to by import; not loaded as a package.
const char* const RuntimePackage = "TovrenRtl";

// ---- byte records -----------------------------------------------------------

class TWriter {
public:
    void Bytes(const void* AData, size_t ASize) {
        auto* P = static_cast<const uint8_t*>(AData);
        FData.insert(FData.end(), P, P + ASize);
    }
    // Low byte first, whatever the machine's byte order: 0x0102 is stored as 02 01.
    void Word(uint16_t AValue) {
        FData.push_back(uint8_t(AValue & 0xff));
        FData.push_back(uint8_t(AValue >> 8));
    }
    void ShortString(const std::string& AValue) {
        if (AValue.size() > 255) throw EPackageError("Name too long for a package record: " + AValue);
        FData.push_back(uint8_t(AValue.size()));
        Bytes(AValue.data(), AValue.size());
    }
    // The length goes into a uint16, so a longer value is refused here rather than cut to its low
    // 16 bits.
    void LongString(const std::string& AValue) {
        if (AValue.size() > 0xffff) throw EPackageError("Value too long for a package record");
        Word(uint16_t(AValue.size()));
        Bytes(AValue.data(), AValue.size());
    }
    std::vector<uint8_t>& Data() { return FData; }

private:
    std::vector<uint8_t> FData;
};

// Reads a record, checking every length against what is left.
class TReader {
public:
    // Null data counts as an empty record, so the first read fails with EPackageError instead of
    // touching the pointer. The bytes and AWhat are not copied and must outlive the reader.
    TReader(const void* AData, size_t ASize, const char* AWhat)
        : FData(static_cast<const uint8_t*>(AData)), FSize(AData ? ASize : 0), FWhat(AWhat) {}
    // The array of 5 is four letters and the literal's NUL, which is not compared. The version
    // word is consumed here too, so the caller goes on with the first field after it.
    void Magic(const char (&AMagic)[5]) {
        Need(4);
        if (std::memcmp(FData + FPos, AMagic, 4) != 0) Fail();
        FPos += 4;
        if (Word() != PackageLayoutVersion) Fail();
    }
    uint16_t Word() {
        Need(2);
        const uint16_t Value = uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
        FPos += 2;
        return Value;
    }
    std::string String(size_t ALength) {
        Need(ALength);
        std::string Value(reinterpret_cast<const char*>(FData + FPos), ALength);
        FPos += ALength;
        return Value;
    }
    std::string ShortString() {
        Need(1);
        // The length byte is consumed before String checks the remaining size, so a length of 5
        // with 3 bytes left fails without reading past the end.
        return String(FData[FPos++]);
    }
    std::string LongString() { return String(Word()); }
    // Refuses trailing bytes; a parser calls it after its last field.
    void End() const {
        if (FPos != FSize) Fail();
    }

private:
    void Need(size_t ACount) const {
        // FPos never passes FSize, because it advances just after a successful check. The
        // subtraction therefore cannot wrap, while FPos + ACount could for a huge count.
        if (FSize - FPos < ACount) Fail();
    }
    [[noreturn]] void Fail() const { throw EPackageError(std::string("Invalid ") + FWhat + " record"); }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    const char* FWhat;
};

// Appends one code point in one to four bytes. 0x20AC takes the third branch: 0xe0 | 2, 0x80 | 2
// and 0x80 | 0x2c give e2 82 ac.
void AppendUtf8(std::string& AText, uint32_t ACode) {
    if (ACode < 0x80) {
        AText += char(ACode);
    } else if (ACode < 0x800) {
        AText += char(0xc0 | (ACode >> 6));
        AText += char(0x80 | (ACode & 0x3f));
    } else if (ACode < 0x10000) {
        AText += char(0xe0 | (ACode >> 12));
        AText += char(0x80 | ((ACode >> 6) & 0x3f));
        AText += char(0x80 | (ACode & 0x3f));
    } else {
        AText += char(0xf0 | (ACode >> 18));
        AText += char(0x80 | ((ACode >> 12) & 0x3f));
        AText += char(0x80 | ((ACode >> 6) & 0x3f));
        AText += char(0x80 | (ACode & 0x3f));
    }
}

// ---- loaded packages --------------------------------------------------------

struct TLoadedPackage {
    Windows::HINSTANCE Instance = 0;
    // Holds a single dlopen reference however high LoadCount goes, so one dlclose releases it.
    void* Handle = nullptr;
    std::string FileName;
    // Starts at 1 for the load that creates the record; later loads of the same module add to it.
    int LoadCount = 1;
    // Both tables lie in the package's own image and dangle after dlclose.
    const TPackageUnitTable* Units = nullptr;
    const TPackageExportTable* Exports = nullptr;
    // In load order, one entry for each load made on this package's behalf and owed one
    // UnloadPackage.
    std::vector<Windows::HINSTANCE> Required;
};

// Main thread only, as loading is.
std::vector<TLoadedPackage>& Loaded() {
    // Allocated once and not destroyed, so the list stays usable while static objects are being
    // destroyed at exit.
    static auto* L = new std::vector<TLoadedPackage>;
    return *L;
}

// The pointer goes into the vector: adding or erasing a package, even through a nested load or
// unload, invalidates it.
TLoadedPackage* FindLoaded(Windows::HINSTANCE AModule) {
    auto& L = Loaded();
    auto It = std::find_if(L.begin(), L.end(), [&](const TLoadedPackage& P) { return P.Instance == AModule; });
    return It == L.end() ? nullptr : &*It;
}

TPackageUnitHook& UnitHook() {
    static auto* Hook = new TPackageUnitHook;
    return *Hook;
}

void NotifyUnit(const char* AUnit, bool AInitialized) {
    if (UnitHook()) UnitHook()(AUnit, AInitialized);
}

// The module dlopen gave, and the file it was opened from (as found).
Windows::HINSTANCE InstanceOfHandle(void* AHandle, std::string* AFileName) {
    link_map* Map = nullptr;
    if (dlinfo(AHandle, RTLD_DI_LINKMAP, &Map) != 0 || Map == nullptr) return 0;
    if (AFileName) *AFileName = Map->l_name ? Map->l_name : "";
    // l_ld is the address of the module's dynamic section, which lies inside its mapping, so it
    // identifies the module.
    return Windows::ModuleFromAddress(Map->l_ld);
}

// A symbol the module itself defines (dlsym on a handle also searches what the
// module depends on).
void* OwnSymbol(void* AHandle, Windows::HINSTANCE AModule, const char* AName) {
    void* Address = dlsym(AHandle, AName);
    return Address && Windows::ModuleFromAddress(Address) == AModule ? Address : nullptr;
}

// Finalises the first ACount units in reverse order. The first failure's
// message is kept for the caller; the other units are finalised all the same.
std::string FinalizeUnits(const TPackageUnitTable& AUnits, size_t ACount) {
    std::string Error;
    // The test runs before the decrement takes effect in the body: a count of 3 visits 2, 1, 0,
    // and a count of 0 visits nothing, without the unsigned index wrapping there.
    for (size_t I = ACount; I-- > 0;) {
        const TPackageUnitEntry& Unit = AUnits.Units[I];
        try {
            if (Unit.Finalization) Unit.Finalization();
        } catch (const std::exception& E) {
            if (Error.empty()) Error = std::string("unit ") + Unit.Name + ": " + E.what();
        }
        NotifyUnit(Unit.Name, false);
    }
    return Error;
}

// Releases in reverse load order. A package that others still use just has its count lowered by
// UnloadPackage.
void UnloadRequired(const std::vector<Windows::HINSTANCE>& ARequired) {
    for (auto It = ARequired.rbegin(); It != ARequired.rend(); ++It) {
        try {
            UnloadPackage(*It);
        } catch (const EPackageError&) {
            // Already gone: nothing is left to release.
        }
    }
}

// Keeps the final slash, so a file name can be appended directly: "/opt/p/libA.so" gives
// "/opt/p/". Without a slash the result is empty.
std::string Directory(const std::string& AFile) {
    const size_t Slash = AFile.rfind('/');
    return Slash == std::string::npos ? std::string() : AFile.substr(0, Slash + 1);
}

std::string DirectoryOf(const void* AAddress) {
    Dl_info Info{};
    if (dladdr(AAddress, &Info) == 0 || Info.dli_fname == nullptr) return {};
    return Directory(Info.dli_fname);
}

// The file a package name stands for. A name with a '/' is the file itself. A
// bare name is looked for as the dynamic loader would, but here, as its note
// must be read before the loader opens it: in LD_LIBRARY_PATH's folders (the
// absolute ones: an empty or relative entry would mean the current folder),
// the run-time library's folder (where packages are installed, beside it) and
// the system's library folders (the C library's first).
std::string FindPackageFile(const std::string& AName) {
    if (AName.find('/') != std::string::npos) return AName;
    std::vector<std::string> Folders;
    if (const char* Path = std::getenv("LD_LIBRARY_PATH")) {
        const std::string List = Path;
        // Splits at ':' or ';' and keeps the absolute entries: "/a::b:/c" yields "/a/" and "/c/".
        // With no separator left, End becomes the list's size and the next Start ends the loop.
        for (size_t Start = 0; Start <= List.size();) {
            const size_t End = std::min(List.find_first_of(":;", Start), List.size());
            const std::string Folder = List.substr(Start, End - Start);
            if (Folder.starts_with("/")) Folders.push_back(Folder + "/");
            Start = End + 1;
        }
    }
    Folders.push_back(DirectoryOf(&tovren_rtl_identity));
    // getpid stands for the C library here: the folder of the file that defines it is searched.
    Folders.push_back(DirectoryOf(reinterpret_cast<const void*>(&::getpid)));
    for (const char* Folder : {"/usr/local/lib/", "/usr/lib/", "/lib/"}) Folders.push_back(Folder);
    for (const std::string& Folder : Folders) {
        if (Folder.empty()) continue;
        const std::string File = Folder + AName;
        // The first existing file wins. Whether it is a package is decided later by its note, and
        // the search does not resume if it is not.
        if (access(File.c_str(), F_OK) == 0) return File;
    }
    throw EPackageError("Cannot load package " + AName + ": no such file in the library folders");
}

}  // namespace

// ---- records ----------------------------------------------------------------

std::vector<uint8_t> MakePackageInfo(const TPackageInfo& AInfo) {
    std::vector<uint8_t> Data;
    WritePackageInfo(AInfo.Flags, AInfo.Requires, AInfo.Contains, [&](uint8_t AByte) { Data.push_back(AByte); });
    return Data;
}

TPackageInfo ParsePackageInfo(const void* AData, size_t ASize) {
    TReader R(AData, ASize, "PACKAGEINFO");
    R.Magic("TVPI");
    TPackageInfo Info;
    Info.Flags = R.Word();
    for (uint16_t N = R.Word(); N > 0; --N) Info.Requires.push_back(R.ShortString());
    for (uint16_t N = R.Word(); N > 0; --N) Info.Contains.push_back(R.ShortString());
    R.End();
    return Info;
}

std::vector<uint8_t> MakePackageOptions(const std::vector<TPackageOption>& AOptions) {
    TWriter W;
    W.Bytes("TVPO", 4);
    W.Word(PackageLayoutVersion);
    W.Word(uint16_t(AOptions.size()));
    for (const TPackageOption& O : AOptions) {
        W.ShortString(O.Name);
        W.LongString(O.Value);
    }
    // Data returns a reference to the writer's buffer; the move hands the buffer over instead of
    // copying it.
    return std::move(W.Data());
}

std::vector<TPackageOption> ParsePackageOptions(const void* AData, size_t ASize) {
    TReader R(AData, ASize, "PACKAGEOPTIONS");
    R.Magic("TVPO");
    std::vector<TPackageOption> Options;
    for (uint16_t N = R.Word(); N > 0; --N) {
        TPackageOption O;
        O.Name = R.ShortString();
        O.Value = R.LongString();
        Options.push_back(std::move(O));
    }
    R.End();
    return Options;
}

// Turns UTF-8 into little-endian UTF-16 with a closing zero unit. GetPackageDescription stops at
// the first zero unit, so a NUL inside the text would hide what follows it.
std::vector<uint8_t> MakePackageDescription(const std::string& AUtf8) {
    std::vector<uint8_t> Result;
    auto Unit = [&](uint32_t AUnit) {
        Result.push_back(uint8_t(AUnit & 0xff));
        Result.push_back(uint8_t(AUnit >> 8));
    };
    for (size_t I = 0; I < AUtf8.size();) {
        const auto Lead = uint8_t(AUtf8[I]);
        const int Length = Lead < 0x80 ? 1 : Lead >= 0xf0 ? 4 : Lead >= 0xe0 ? 3 : 2;
        // The mask keeps the lead byte's payload bits. For e2 82 ac the length is 3 and the mask
        // 0x0f, leaving 2; the loop then shifts in 2 and 0x2c to give 0x20AC. The size check stops
        // it at the end of a cut-off sequence.
        uint32_t Code = Length == 1 ? Lead : Lead & (0x3f >> (Length - 1));
        for (int K = 1; K < Length && I + K < AUtf8.size(); ++K) Code = (Code << 6) | (uint8_t(AUtf8[I + K]) & 0x3f);
        I += Length;
        if (Code >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3d
            // give d83d and lower ten bits 0x200 give de00.
            Code -= 0x10000;
            Unit(0xd800 | (Code >> 10));
            Unit(0xdc00 | (Code & 0x3ff));
        } else {
            Unit(Code);
        }
    }
    Unit(0);
    return Result;
}

// ---- loading ----------------------------------------------------------------

Windows::HINSTANCE LoadPackage(const std::string& AName) {
    const std::string File = FindPackageFile(AName);
    // From the file, before any of it runs: a file that is not a package is
    // never opened by the dynamic loader, and no package of it loads unless
    // every package it requires does.
    const TPackageInfo Info = ReadPackageFileInfo(File);
    // RTLD_NOLOAD yields a handle just when the file is already mapped, and that handle adds a
    // reference, hence the dlclose straight after. A module mapped by other means has no record
    // here and goes through the full load below.
    if (void* Loaded = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        const Windows::HINSTANCE Instance = InstanceOfHandle(Loaded, nullptr);
        dlclose(Loaded);
        if (TLoadedPackage* Package = FindLoaded(Instance)) {
            ++Package->LoadCount;
            return Instance;
        }
    }

    TLoadedPackage Package;
    for (const std::string& Name : Info.Requires) {
        if (Name == RuntimePackage) continue;
        // For "/opt/p/libA.so" requiring Foo, "/opt/p/libFoo.so" is tried first; failing that, the
        // bare "libFoo.so" makes the recursive call search the library folders.
        std::string Required = Directory(File) + "lib" + Name + ".so";
        if (access(Required.c_str(), F_OK) != 0) Required = "lib" + Name + ".so";
        try {
            Package.Required.push_back(LoadPackage(Required));
        } catch (const EPackageError& E) {
            // A name is added to the list after its load succeeds, so this releases exactly the
            // loads made so far.
            UnloadRequired(Package.Required);
            throw EPackageError("Package " + File + " requires package " + Name + ", which cannot be loaded: " +
                                E.Message());
        }
    }

    // Clears an older error, so that the text read after a failed dlopen belongs to this call.
    dlerror();
    void* Handle = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const char* Error = dlerror();
        UnloadRequired(Package.Required);
        throw EPackageError("Cannot load package " + File + ": " + (Error ? Error : "unknown error"));
    }
    std::string FileName;
    const Windows::HINSTANCE Instance = InstanceOfHandle(Handle, &FileName);
    if (FileName.empty()) FileName = File;
    // Ends a load refused before registration: closes the library before what it requires, then
    // throws, so code after a call can rely on the check having passed.
    auto Refuse = [&](const std::string& AMessage) {
        dlclose(Handle);
        UnloadRequired(Package.Required);
        throw EPackageError(AMessage);
    };
    if (TLoadedPackage* Loaded = FindLoaded(Instance)) {
        // The same file by another name: dlopen counted it too; our count stands for both.
        dlclose(Handle);
        // The existing record already holds its own loads of the required packages, so the second
        // set made above is given back.
        UnloadRequired(Package.Required);
        ++Loaded->LoadCount;
        return Instance;
    }

    Package.Instance = Instance;
    Package.Handle = Handle;
    Package.FileName = FileName;
    // OwnSymbol keeps out the tables of a package this library depends on, which a plain dlsym
    // could return in their place.
    Package.Units = static_cast<const TPackageUnitTable*>(OwnSymbol(Handle, Instance, "tovren_package_units"));
    Package.Exports = static_cast<const TPackageExportTable*>(OwnSymbol(Handle, Instance, "tovren_package_exports"));
    bool IsPackage = Package.Units && Package.Exports;
    try {
        // Checks the flag again in the mapped resource, as the note is a separate copy. A missing
        // or bad resource is turned into a refusal, since an exception escaping here would skip
        // closing the handle and releasing the required packages.
        IsPackage = IsPackage && (GetPackageInfo(Instance).Flags & pfPackageModule);
    } catch (const EPackageError&) {
        IsPackage = false;
    }
    if (!IsPackage) Refuse(FileName + " is not a package");
    // Looks the symbol up through the package's own dependencies. If the program carries its own
    // copy of the run-time library, the package finds another one and the addresses differ.
    if (dlsym(Handle, "tovren_rtl_identity") != &tovren_rtl_identity)
        Refuse("Package " + FileName +
               " is bound to another run-time library than this program's: a program that loads "
               "packages must link the shared run-time library (Tovren::RtlShared)");

    System::RegisterModule(Instance);
    System::LoadResourceModule(Instance, FileName);
    const TPackageUnitTable& Units = *Package.Units;
    for (size_t I = 0; I < Units.Count; ++I) {
        const TPackageUnitEntry& Unit = Units.Units[I];
        bool Failed = true;
        std::string Error = "unknown exception";
        try {
            if (Unit.Initialization) Unit.Initialization();
            Failed = false;
        } catch (const std::exception& E) {
            Error = E.what();
        } catch (...) {
        }
        if (Failed) {
            // Out of the handler first: the exception object's code is the package's.
            const std::string Message = "Cannot initialise unit " + std::string(Unit.Name) + " of package " +
                                        FileName + ": " + Error;
            // Passes I, not I + 1: when unit 2 fails, units 1 and 0 are finalised and unit 2 is
            // not. Messages from these finalisers are dropped in favour of the initialisation
            // error.
            FinalizeUnits(Units, I);
            Classes::UnRegisterModuleClasses(Instance);
            System::UnregisterModule(Instance);
            dlclose(Handle);
            UnloadRequired(Package.Required);
            throw EPackageError(Message);
        }
        NotifyUnit(Unit.Name, true);
    }
    // Listed after the last unit has started, so until then, hook calls included,
    // GetPackageFileName, GetPackageExports and UnloadPackage do not find this module.
    Loaded().push_back(std::move(Package));
    return Instance;
}

void UnloadPackage(Windows::HINSTANCE AModule) {
    TLoadedPackage* Found = FindLoaded(AModule);
    if (!Found) throw EPackageError("Module is not a loaded package");
    if (--Found->LoadCount > 0) return;
    // Taken out of the list before the finalisers run: code they call no longer finds the package,
    // and nested unloads may move the vector's elements without harming this copy.
    TLoadedPackage Package = std::move(*Found);
    std::erase_if(Loaded(), [&](const TLoadedPackage& P) { return P.Instance == AModule; });

    // Must come before dlclose, because the finalisers and the unit table are in the package's
    // image.
    const std::string Error = FinalizeUnits(*Package.Units, Package.Units->Count);
    Classes::UnRegisterModuleClasses(AModule);
    System::UnregisterModule(AModule);
    dlclose(Package.Handle);
    UnloadRequired(Package.Required);
    // Thrown last, with the unload complete, so the caller must not unload the module again. The
    // message is a copy and outlives the package's code.
    if (!Error.empty()) throw EPackageError("Error finalising package " + Package.FileName + ", " + Error);
}

TPackageInfo GetPackageInfo(Windows::HINSTANCE AModule) {
    const Windows::HRSRC Resource = Windows::FindResourceA(AModule, "PACKAGEINFO", Windows::RT_RCDATA);
    if (Resource == 0) throw EPackageError("Module has no PACKAGEINFO resource");
    return ParsePackageInfo(Windows::LockResource(Resource), Windows::SizeofResource(AModule, Resource));
}

std::string GetPackageDescription(Windows::HINSTANCE AModule) {
    Windows::HINSTANCE Source = System::FindResourceHInstance(AModule);
    Windows::HRSRC Resource = Windows::FindResourceA(Source, "DESCRIPTION", Windows::RT_RCDATA);
    if (Resource == 0 && Source != AModule) {
        Source = AModule;
        Resource = Windows::FindResourceA(Source, "DESCRIPTION", Windows::RT_RCDATA);
    }
    if (Resource == 0) return {};
    const auto* Data = static_cast<const uint8_t*>(Windows::LockResource(Resource));
    // Counts whole 16-bit units, so an odd last byte is ignored and the text ends there even
    // without a NUL.
    const size_t Units = Windows::SizeofResource(Source, Resource) / 2;
    std::string Text;
    for (size_t I = 0; I < Units; ++I) {
        uint32_t Code = Data[2 * I] | (Data[2 * I + 1] << 8);
        if (Code == 0) break;
        if (Code >= 0xd800 && Code < 0xdc00 && I + 1 < Units) {
            const uint32_t Low = Data[2 * I + 2] | (Data[2 * I + 3] << 8);
            if (Low >= 0xdc00 && Low < 0xe000) {
                // Joins a pair: d83d and de00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The low
                // half is then skipped; a high half without a partner is passed on as it stands.
                Code = 0x10000 + ((Code - 0xd800) << 10) + (Low - 0xdc00);
                ++I;
            }
        }
        AppendUtf8(Text, Code);
    }
    return Text;
}

std::string GetPackageFileName(Windows::HINSTANCE AModule) {
    const TLoadedPackage* Package = FindLoaded(AModule);
    return Package ? Package->FileName : std::string();
}

// The addresses point into the package and hold while it stays loaded. One missing symbol fails
// the whole call, with no partial list.
std::vector<TPackageExport> GetPackageExports(Windows::HINSTANCE AModule) {
    const TLoadedPackage* Package = FindLoaded(AModule);
    if (!Package) throw EPackageError("Module is not a loaded package");
    std::vector<TPackageExport> Result;
    for (size_t I = 0; I < Package->Exports->Count; ++I) {
        const TPackageExportEntry& E = Package->Exports->Exports[I];
        void* Address = dlsym(Package->Handle, E.Symbol);
        if (!Address)
            throw EPackageError("Package " + Package->FileName + " does not define " + E.QualifiedName + " (" +
                                E.Symbol + ")");
        Result.push_back({E.QualifiedName, Address});
    }
    return Result;
}

// Replaces the previous hook; units initialised earlier are not reported to the new one.
void SetPackageUnitHook(TPackageUnitHook AHook) { UnitHook() = std::move(AHook); }

}  // namespace SysUtils
