// tovren-palette: the component palette of a package, as a designer would
// show it after installing the package.
//
//   tovren-palette [--list-exports] [--export-images DIR] PACKAGE.so
//   tovren-palette --no-package
//
// Checks from the file that it is a design-time package (a regular file, its
// package note), loads it (and the packages it requires), shows its
// description, calls its Register procedures, prints every palette page with
// its classes and where each class's palette image comes from, then unloads
// the package. --export-images writes each
// class's palette image to DIR/<Class>.png; --list-exports prints the package's
// exported names. --no-package does none of it (for measuring the host alone);
// --measure prints the time from start to end and the peak memory to stderr.
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Packages.h"
#include "platform/modules.h"
#include "platform/windows.h"

namespace {

const char* const UsageText =
    "usage: tovren-palette [--list-exports] [--export-images DIR] [--measure] PACKAGE.so\n"
    "       tovren-palette --no-package [--measure]\n"
    "Loads a component package, installs it (calls its Register procedures), prints\n"
    "its component palette and unloads it.\n"
    "  --list-exports       print the package's exported names\n"
    "  --export-images DIR  write each class's palette image to DIR/<Class>.png\n"
    "  --no-package         load nothing (the host alone, for comparison)\n"
    "  --measure            print the run's time and peak memory to stderr\n"
    "  --help               this text\n";

// Palette images are shown 24 x 24 by designers; a class without one of its own
// gets this one: a grey tile with a darker frame and a light bevel.
constexpr int DefaultImageSize = 24;

struct TImage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0x00RRGGBB, top row first
};

TImage DefaultImage() {
    TImage Image{DefaultImageSize, DefaultImageSize, {}};
    Image.Pixels.resize(DefaultImageSize * DefaultImageSize);
    for (int Y = 0; Y < DefaultImageSize; ++Y)
        for (int X = 0; X < DefaultImageSize; ++X) {
            const bool Frame = X == 2 || Y == 2 || X == DefaultImageSize - 3 || Y == DefaultImageSize - 3;
            const bool Inside = X > 2 && Y > 2 && X < DefaultImageSize - 3 && Y < DefaultImageSize - 3;
            const bool Light = Inside && (X == 3 || Y == 3);
            Image.Pixels[Y * DefaultImageSize + X] = Light ? 0xF0F0F0 : Inside ? 0xC0C0C0 : Frame ? 0x404040 : 0xFFFFFF;
        }
    return Image;
}

uint32_t Le32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint16_t Le16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }

// A bitmap resource (BITMAPINFOHEADER, colour table, rows) as an image:
// uncompressed, 1, 4, 8, 24 or 32 bits per pixel. False for anything else.
bool DecodeBitmap(const uint8_t* AData, size_t ASize, TImage& AImage) {
    if (ASize < 40 || Le32(AData) < 40) return false;
    const uint32_t HeaderSize = Le32(AData);
    const int32_t Width = int32_t(Le32(AData + 4));
    const int32_t RawHeight = int32_t(Le32(AData + 8));
    const uint16_t Bits = Le16(AData + 14);
    const uint32_t Compression = Le32(AData + 16);
    uint32_t Colours = Le32(AData + 32);
    if (Compression != 0 || Width <= 0 || Width > 4096 || RawHeight == 0 || RawHeight < -4096 || RawHeight > 4096)
        return false;
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 24 && Bits != 32) return false;
    if (Bits <= 8 && Colours == 0) Colours = 1u << Bits;
    if (Bits > 8) Colours = 0;
    const int Height = RawHeight < 0 ? -RawHeight : RawHeight;
    const size_t Stride = ((size_t(Width) * Bits + 31) / 32) * 4;
    const size_t PixelsAt = size_t(HeaderSize) + size_t(Colours) * 4;
    if (HeaderSize > ASize || Colours > 256 || PixelsAt + Stride * size_t(Height) > ASize) return false;
    const uint8_t* Table = AData + HeaderSize;
    AImage = {Width, Height, std::vector<uint32_t>(size_t(Width) * size_t(Height))};
    for (int Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = AData + PixelsAt + Stride * size_t(RawHeight < 0 ? Y : Height - 1 - Y);
        for (int X = 0; X < Width; ++X) {
            const uint8_t* Bgr = nullptr;
            if (Bits > 8) {
                Bgr = Row + size_t(X) * (Bits / 8);
            } else {
                const size_t Bit = size_t(X) * Bits;
                const uint32_t Index = (Row[Bit / 8] >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
                if (Index >= Colours) return false;
                Bgr = Table + Index * 4;
            }
            AImage.Pixels[size_t(Y) * Width + X] = uint32_t(Bgr[2]) << 16 | uint32_t(Bgr[1]) << 8 | Bgr[0];
        }
    }
    return true;
}

bool WritePng(const std::string& APath, const TImage& AImage) {
    std::vector<uint8_t> Rgb(AImage.Pixels.size() * 3);
    for (size_t I = 0; I < AImage.Pixels.size(); ++I) {
        Rgb[I * 3 + 0] = uint8_t(AImage.Pixels[I] >> 16);
        Rgb[I * 3 + 1] = uint8_t(AImage.Pixels[I] >> 8);
        Rgb[I * 3 + 2] = uint8_t(AImage.Pixels[I]);
    }
    png_image Image;
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    Image.width = png_uint_32(AImage.Width);
    Image.height = png_uint_32(AImage.Height);
    Image.format = PNG_FORMAT_RGB;
    const bool Ok = png_image_write_to_file(&Image, APath.c_str(), 0, Rgb.data(), 0, nullptr) != 0;
    png_image_free(&Image);
    return Ok;
}

// Where a class's palette image comes from: the package's resource named after
// the class in capitals (from its localised resource module when it has one,
// else from the package itself), or the host's default image.
struct TImageSource {
    bool Default = true;
    std::string Resource;
    Windows::HINSTANCE Module = 0;
    TImage Image;
};

TImageSource PaletteImage(Windows::HINSTANCE APackage, const std::string& AClassName) {
    TImageSource Source;
    Source.Resource = AClassName;
    for (char& C : Source.Resource) C = char(std::toupper(static_cast<unsigned char>(C)));
    for (Windows::HINSTANCE Module : {System::FindResourceHInstance(APackage), APackage}) {
        const Windows::HRSRC Resource = Windows::FindResourceA(Module, Source.Resource.c_str(), Windows::RT_BITMAP);
        if (Resource == 0) continue;
        const auto* Data = static_cast<const uint8_t*>(Windows::LockResource(Resource));
        if (DecodeBitmap(Data, Windows::SizeofResource(Module, Resource), Source.Image)) {
            Source.Default = false;
            Source.Module = Module;
            return Source;
        }
    }
    Source.Image = DefaultImage();
    return Source;
}

struct TOptions {
    std::string Package;
    std::string ImageDir;
    bool ListExports = false;
    bool NoPackage = false;
    bool Measure = false;
};

int Fail(const std::string& AMessage) {
    std::cerr << "tovren-palette: " << AMessage << "\n";
    return 1;
}

int Run(const TOptions& AOptions) {
    std::string File = AOptions.Package;
    std::error_code Error;
    const std::filesystem::file_status Status = std::filesystem::status(File, Error);
    if (!std::filesystem::exists(Status)) return Fail(File + ": no such file");
    // Nothing else is read as a package: a FIFO would keep the host waiting.
    if (!std::filesystem::is_regular_file(Status)) return Fail(File + " is not a regular file");
    // A bare file name means the file here, not one on the library path.
    if (File.find('/') == std::string::npos) File = "./" + File;

    // What the package is, from the file, before any of it runs (loading it
    // runs its constructors and initialises its units).
    Windows::HINSTANCE Package = 0;
    try {
        const SysUtils::TPackageInfo Info = SysUtils::ReadPackageFileInfo(File);
        if (!(Info.Flags & SysUtils::pfDesignOnly) || (Info.Flags & SysUtils::pfRunOnly))
            return Fail(File + " is not a design-time package");
        Package = SysUtils::LoadPackage(File);
    } catch (const SysUtils::EPackageError& E) {
        return Fail(E.Message());
    }
    // From here on the package goes again, whatever happens.
    struct TUnload {
        Windows::HINSTANCE Module;
        ~TUnload() {
            try {
                SysUtils::UnloadPackage(Module);
            } catch (const SysUtils::EPackageError& E) {
                std::cerr << "tovren-palette: " << E.Message() << "\n";
            }
        }
    };
    const std::string FileName = SysUtils::GetPackageFileName(Package);
    try {
        TUnload Unload{Package};
        // As it says once loaded (its PACKAGEINFO resource): the same record as its note.
        const SysUtils::TPackageInfo Info = SysUtils::GetPackageInfo(Package);
        if (!(Info.Flags & SysUtils::pfDesignOnly)) return Fail(File + " is not a design-time package");
        std::cout << "Package:     " << FileName << "\n";
        std::cout << "Description: " << SysUtils::GetPackageDescription(Package) << "\n";
        std::cout << "Requires:   ";
        for (const std::string& Name : Info.Requires) std::cout << " " << Name;
        std::cout << "\nContains:   ";
        for (const std::string& Name : Info.Contains) std::cout << " " << Name;
        std::cout << "\n";
        const Windows::HINSTANCE Resources = System::FindResourceHInstance(Package);
        if (Resources != Package) std::cout << "Resources:   localised resource module\n";

        const std::vector<SysUtils::TPackageExport> Exports = SysUtils::GetPackageExports(Package);
        if (AOptions.ListExports) {
            std::cout << "Exports (" << Exports.size() << "):\n";
            for (const SysUtils::TPackageExport& E : Exports) std::cout << "  " << E.Name << "\n";
        }
        for (const SysUtils::TPackageExport& E : Exports) {
            if (!E.Name.ends_with(".Register")) continue;
            try {
                reinterpret_cast<void (*)()>(E.Address)();
            } catch (const std::exception& Error) {
                return Fail(E.Name + " failed: " + Error.what());
            }
            std::cout << "Registered:  " << E.Name << "\n";
        }

        if (!AOptions.ImageDir.empty()) {
            std::error_code Ignored;
            std::filesystem::create_directories(AOptions.ImageDir, Ignored);
        }
        std::cout << "Palette:\n";
        for (const std::string& Page : Classes::PalettePages()) {
            std::cout << "  " << Page << "\n";
            for (Classes::TClass Class : Classes::ComponentsOnPage(Page)) {
                const TImageSource Image = PaletteImage(Package, Class->Name);
                std::cout << "    " << Class->Name << "  ";
                if (Image.Default)
                    std::cout << "default image (no resource " << Image.Resource << ")";
                else
                    std::cout << "resource " << Image.Resource << " of "
                              << (Image.Module == Package ? "the package" : "the localised resource module") << ", "
                              << Image.Image.Width << " x " << Image.Image.Height;
                std::cout << "\n";
                if (!AOptions.ImageDir.empty()) {
                    const std::string Png = (std::filesystem::path(AOptions.ImageDir) / (Class->Name + ".png")).string();
                    if (!WritePng(Png, Image.Image)) return Fail("cannot write " + Png);
                }
            }
        }
    } catch (const SysUtils::Exception& E) {
        return Fail(E.Message());
    }
    // TUnload has run.
    std::cout << "Unloaded:    " << FileName << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto Start = std::chrono::steady_clock::now();
    TOptions Options;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--help" || Arg == "-h") {
            std::cout << UsageText;
            return 0;
        } else if (Arg == "--list-exports") {
            Options.ListExports = true;
        } else if (Arg == "--no-package") {
            Options.NoPackage = true;
        } else if (Arg == "--measure") {
            Options.Measure = true;
        } else if (Arg == "--export-images") {
            if (++I == argc) {
                std::cerr << "tovren-palette: --export-images needs a folder\n" << UsageText;
                return 2;
            }
            Options.ImageDir = argv[I];
        } else if (Arg.starts_with("-")) {
            std::cerr << "tovren-palette: unknown option " << Arg << "\n" << UsageText;
            return 2;
        } else if (Options.Package.empty()) {
            Options.Package = Arg;
        } else {
            std::cerr << "tovren-palette: one package at a time\n" << UsageText;
            return 2;
        }
    }
    if (Options.Package.empty() == !Options.NoPackage) {
        std::cerr << UsageText;
        return 2;
    }
    const int Status = Options.NoPackage ? 0 : Run(Options);
    if (Options.Measure) {
        rusage Usage{};
        getrusage(RUSAGE_SELF, &Usage);
        const auto Micro =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start).count();
        std::cerr << "measure: " << Micro << " us, " << Usage.ru_maxrss << " KB\n";
    }
    return Status;
}
