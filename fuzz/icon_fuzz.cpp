// Fuzzes icon files on every path that reads them: CreateIconFromIcoFile, the
// RT_GROUP_ICON resource through LoadIconA and TIcon::LoadFromResourceName, and
// the icon a form gives its window (WM_SETICON on the headless display).
//
// The first byte picks how the rest is read:
//   even: the rest is an icon file as it stands;
//   odd:  the rest describes one (1 to 4 images, each with its size, depth,
//         colour table, pixels, mask or none, PNG signature, and a fault or
//         none: a header that disagrees with its entry, a size or offset that
//         lies, a truncated mask...), which is built here. The pixels the
//         chosen image must decode to are known from the description, so a
//         well-formed file is checked pixel for pixel.
// Every path must agree on whether the file reads, and a file that does not read
// fails with ERROR_INVALID_DATA, EInvalidGraphic, and the icon left as it was.
// ICON_FUZZ_DEBUG=1 prints each described image (follow an input with it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "fuzz_input.h"
#include "platform/backends/headless/headless.h"
#include "platform/resources.h"
#include "platform/windows.h"

namespace {

using FuzzInput::TInput;

void Check(bool ACondition, const char* AWhat) {
    if (ACondition) return;
    std::fprintf(stderr, "icon_fuzz: %s\n", AWhat);
    std::abort();
}

void Put16(std::vector<uint8_t>& AOut, size_t AAt, uint32_t AValue) {
    AOut[AAt] = uint8_t(AValue);
    AOut[AAt + 1] = uint8_t(AValue >> 8);
}
void Put32(std::vector<uint8_t>& AOut, size_t AAt, uint32_t AValue) {
    Put16(AOut, AAt, AValue & 0xFFFF);
    Put16(AOut, AAt + 2, AValue >> 16);
}

size_t RowBytes(int AWidth, int ABits) { return ((size_t(AWidth) * size_t(ABits) + 31) / 32) * 4; }

enum TFault : uint8_t {
    NoFault,
    WidthDisagrees,    // the header's width is not the entry's
    HeightNotDoubled,  // the header's height counts the colour pixels only
    TwoPlanes,
    Compressed,
    TooManyColors,  // ColorsUsed over what the depth allows
    OddDepth,       // a depth no icon has
    ShortSize,      // the entry's size leaves out the mask's last row
    SizePastEnd,    // the entry's size runs past the file
    OffsetPastEnd,
    TinyHeader,  // a header size under 40
    FaultCount
};

struct TImage {
    int Width = 1, Height = 1;  // as the entry gives them (0 in the entry for 256)
    int Bits = 32;
    int ColorsUsed = 0;
    bool Mask = true;
    bool Png = false;
    TFault Fault = NoFault;
    std::vector<uint8_t> Data;       // the image as it goes into the file
    std::vector<uint32_t> Expected;  // what it decodes to, when it decodes
    bool Decodes = false;
};

// One image as the description gives it: the bytes of the file and the ARGB
// pixels (top-down) a reader must make of them.
TImage MakeImage(TInput& AIn) {
    TImage I;
    const uint8_t Shape = AIn.Byte();
    // Mostly small, so that each input is quick; now and then the largest (256).
    I.Width = Shape == 0xFF ? 256 : 1 + Shape % 40;
    I.Height = Shape == 0xFE ? 256 : 1 + AIn.Byte() % 40;
    static const int Depths[] = {1, 4, 8, 24, 32, 32};
    I.Bits = Depths[AIn.Pick(6)];
    const uint8_t Flags = AIn.Byte();
    I.Mask = !(Flags & 1);
    I.Png = (Flags & 0x0E) == 0x0E;
    I.Fault = (Flags & 0x30) ? NoFault : TFault(AIn.Pick(FaultCount));
    const bool Alpha = Flags & 0x40;  // 32 bits: some pixels carry alpha
    if (I.Png) {
        static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        I.Data.assign(Signature, Signature + 8);
        const std::string Rest = AIn.String(32);
        I.Data.insert(I.Data.end(), Rest.begin(), Rest.end());
        return I;
    }
    size_t Colors = 0;
    if (I.Bits <= 8) {
        Colors = size_t(1) << I.Bits;
        const uint8_t Used = AIn.Byte();
        if (Used & 0x80) {
            I.ColorsUsed = int(Used % Colors) + 1;
            Colors = size_t(I.ColorsUsed);
        }
    }
    if (I.Fault == TooManyColors && I.Bits > 8) I.Fault = NoFault;  // no colour table to overfill
    if (I.Fault == TooManyColors) I.ColorsUsed = int(size_t(1) << I.Bits) + 1;
    const int Bits = I.Fault == OddDepth ? 16 : I.Bits;
    const size_t Header = I.Fault == TinyHeader ? 40 : 40 + (AIn.Byte() & 1) * 4;  // a longer header is allowed
    const size_t XorStride = RowBytes(I.Width, Bits), MaskStride = RowBytes(I.Width, 1);
    const size_t XorAt = Header + Colors * 4, MaskAt = XorAt + XorStride * size_t(I.Height);
    const size_t End = MaskAt + (I.Mask ? MaskStride * size_t(I.Height) : 0);
    I.Data.assign(End, 0);
    Put32(I.Data, 0, I.Fault == TinyHeader ? 39 : uint32_t(Header));
    Put32(I.Data, 4, uint32_t(I.Width + (I.Fault == WidthDisagrees ? 1 : 0)));
    Put32(I.Data, 8, uint32_t(I.Height * (I.Fault == HeightNotDoubled ? 1 : 2)));
    Put16(I.Data, 12, I.Fault == TwoPlanes ? 2 : 1);
    Put16(I.Data, 14, uint32_t(Bits));
    Put32(I.Data, 16, I.Fault == Compressed ? 1 : 0);
    Put32(I.Data, 32, uint32_t(I.ColorsUsed));

    // The pixel bytes come from the input, cycled, so that the fuzzer chooses them.
    const std::string Seed = AIn.String(64);
    size_t SeedAt = 0;
    auto Next = [&]() -> uint8_t {
        const size_t At = SeedAt++;
        if (Seed.empty()) return uint8_t(At * 37);
        return uint8_t(uint8_t(Seed[At % Seed.size()]) ^ uint8_t(At / Seed.size()));
    };
    for (size_t C = 0; C < Colors * 4; ++C) I.Data[Header + C] = Next();
    for (size_t B = XorAt; B < MaskAt; ++B) I.Data[B] = Next();
    if (Bits == 32) {
        // Alpha: every pixel's, or none (a mask then says what shows).
        for (int Y = 0; Y < I.Height; ++Y)
            for (int X = 0; X < I.Width; ++X) {
                uint8_t& A = I.Data[XorAt + size_t(Y) * XorStride + size_t(X) * 4 + 3];
                A = Alpha ? A : 0;
            }
    }
    for (size_t B = MaskAt; B < End; ++B) I.Data[B] = Next();
    if (Bits != I.Bits) return I;  // no depth to read the pixels by: the image never decodes

    // What the system would make of it.
    I.Decodes = I.Fault == NoFault && (I.Mask || I.Bits == 32);
    bool AnyAlpha = false;
    I.Expected.assign(size_t(I.Width) * size_t(I.Height), 0);
    for (int Y = 0; Y < I.Height; ++Y) {
        const uint8_t* Row = I.Data.data() + XorAt + size_t(I.Height - 1 - Y) * XorStride;
        for (int X = 0; X < I.Width; ++X) {
            uint32_t P;
            if (I.Bits == 32) {
                const uint8_t* Q = Row + size_t(X) * 4;
                P = uint32_t(Q[3]) << 24 | uint32_t(Q[2]) << 16 | uint32_t(Q[1]) << 8 | Q[0];
                AnyAlpha |= Q[3] != 0;
            } else if (I.Bits == 24) {
                const uint8_t* Q = Row + size_t(X) * 3;
                P = 0xFF000000u | uint32_t(Q[2]) << 16 | uint32_t(Q[1]) << 8 | Q[0];
            } else {
                const size_t Bit = size_t(X) * size_t(I.Bits);
                const unsigned Index = (Row[Bit / 8] >> (8 - I.Bits - Bit % 8)) & ((1u << I.Bits) - 1);
                const uint8_t* Q = I.Data.data() + Header + size_t(Index) * 4;
                P = Index < Colors ? 0xFF000000u | uint32_t(Q[2]) << 16 | uint32_t(Q[1]) << 8 | Q[0] : 0xFF000000u;
            }
            I.Expected[size_t(Y) * size_t(I.Width) + size_t(X)] = P;
        }
    }
    if (I.Bits == 32 && AnyAlpha) {
        for (uint32_t& P : I.Expected)
            if ((P >> 24) == 0) P = 0;
        I.Decodes = I.Fault == NoFault;  // alpha needs no mask
    } else if (I.Mask) {
        for (int Y = 0; Y < I.Height; ++Y) {
            const uint8_t* Row = I.Data.data() + MaskAt + size_t(I.Height - 1 - Y) * MaskStride;
            for (int X = 0; X < I.Width; ++X) {
                uint32_t& P = I.Expected[size_t(Y) * size_t(I.Width) + size_t(X)];
                P = ((Row[X / 8] >> (7 - X % 8)) & 1) ? 0 : P | 0xFF000000u;
            }
        }
    } else {
        I.Decodes = false;  // 32 bits without alpha and without the mask it needs
    }
    if (I.Fault == ShortSize && I.Mask) I.Decodes = I.Bits == 32 && AnyAlpha;
    return I;
}

struct TFile {
    std::vector<uint8_t> Bytes;
    // The pixels the file must read as; nothing when it must not read (or when
    // the description leaves it open).
    std::optional<std::vector<uint32_t>> Expected;
    bool Known = false;  // Expected says whether it reads
    int Width = 0, Height = 0;
};

TFile MakeFile(TInput& AIn) {
    const unsigned Count = 1 + AIn.Pick(4);
    std::vector<TImage> Images;
    for (unsigned I = 0; I < Count; ++I) Images.push_back(MakeImage(AIn));
    TFile F;
    if (std::getenv("ICON_FUZZ_DEBUG"))
        for (const TImage& I : Images)
            std::fprintf(stderr, "image %dx%d bits %d used %d mask %d png %d fault %d decodes %d size %zu\n", I.Width,
                         I.Height, I.Bits, I.ColorsUsed, I.Mask, I.Png, int(I.Fault), I.Decodes, I.Data.size());
    const size_t DirectoryEnd = 6 + 16 * Count;
    F.Bytes.assign(DirectoryEnd, 0);
    Put16(F.Bytes, 2, 1);
    Put16(F.Bytes, 4, Count);
    bool Faulty = false;
    for (unsigned I = 0; I < Count; ++I) {
        TImage& Image = Images[I];
        const size_t E = 6 + 16 * I;
        F.Bytes[E] = uint8_t(Image.Width == 256 ? 0 : Image.Width);
        F.Bytes[E + 1] = uint8_t(Image.Height == 256 ? 0 : Image.Height);
        F.Bytes[E + 2] = uint8_t(Image.Bits <= 8 ? (1u << Image.Bits) & 0xFF : 0);
        Put16(F.Bytes, E + 4, 1);
        Put16(F.Bytes, E + 6, uint32_t(Image.Bits));
        size_t Size = Image.Data.size(), Offset = F.Bytes.size();
        if (Image.Fault == ShortSize) Size -= std::min(Size, RowBytes(Image.Width, 1));
        if (Image.Fault == SizePastEnd || Image.Fault == OffsetPastEnd || Size == 0) Faulty = true;
        Put32(F.Bytes, E + 8, uint32_t(Image.Fault == SizePastEnd ? Size + 0x10000 : Size));
        Put32(F.Bytes, E + 12, uint32_t(Image.Fault == OffsetPastEnd ? Offset + 0x10000 : Offset));
        F.Bytes.insert(F.Bytes.end(), Image.Data.begin(), Image.Data.begin() + long(Size));
    }
    if (Faulty) {
        F.Known = true;  // an entry that does not fit the file spoils the directory
        return F;
    }
    // The image closest to 32 x 32, of those the deepest (the first of equals).
    auto Distance = [](const TImage& I) { return std::abs(I.Width - 32) + std::abs(I.Height - 32); };
    auto Depth = [](const TImage& I) { return I.Png ? I.Bits : (I.Fault == OddDepth ? 16 : I.Bits); };
    const TImage* Best = &Images[0];
    for (const TImage& I : Images)
        if (Distance(I) < Distance(*Best) || (Distance(I) == Distance(*Best) && Depth(I) > Depth(*Best))) Best = &I;
    // A PNG image's depth is read from its entry; a TinyHeader one's from its
    // header all the same: both are as built.
    F.Known = true;
    if (!Best->Png && Best->Decodes) {
        F.Expected = Best->Expected;
        F.Width = Best->Width;
        F.Height = Best->Height;
    }
    return F;
}

const Windows::HINSTANCE FuzzModule = Windows::HINSTANCE(0x7E57100);

// The window icon shows the icon's pixels, and WM_GETICON hands back the handle.
void CheckOnForm(Windows::HICON AIcon, const std::vector<uint32_t>& APixels, int AWidth, int AHeight, bool AShowForm) {
    Windows::Headless::Install();
    {
        Forms::TForm Form(nullptr);
        Form.SetBounds(10, 10, 60, 40);
        if (AShowForm) Form.Show();
        Form.Icon()->SetHandle(AIcon);
        Windows::ProcessMessages();
        Check(Windows::HICON(Windows::SendMessageA(Form.Handle(), Windows::WM_GETICON, Windows::ICON_BIG, 0)) == AIcon,
              "WM_GETICON does not hand back the form's icon");
        const Windows::Headless::TWindowInfo Info = Windows::Headless::WindowInfo(Form.Handle());
        Check(Info.IconWidth == AWidth && Info.IconHeight == AHeight && Info.Icon == APixels,
              "the window does not show the form's icon");
        // A stale icon is refused; the window keeps the one it has.
        const Windows::HICON Released = Form.Icon()->ReleaseHandle();
        Check(Windows::DestroyIcon(Released), "the released icon is not the caller's");
        Windows::SetLastError(0);
        Check(Windows::SendMessageA(Form.Handle(), Windows::WM_SETICON, Windows::ICON_BIG, Windows::LPARAM(Released)) ==
                      0 &&
                  Windows::GetLastError() == Windows::ERROR_INVALID_HANDLE,
              "WM_SETICON took a destroyed icon");
        bool Raised = false;
        try {
            Form.Icon()->SetHandle(Released);
        } catch (const Graphics::EInvalidGraphic&) {
            Raised = true;
        }
        Check(Raised && Form.Icon()->Empty(), "TIcon took a destroyed icon");
    }
    Windows::ShutdownWindowLayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    if (ASize == 0) return 0;
    TInput In(AData, ASize);
    const uint8_t Mode = In.Byte();
    TFile File;  // (no bytes: the data pointer is null, refused as a parameter)
    if (Mode & 1)
        File = MakeFile(In);
    else
        File.Bytes.assign(AData + 1, AData + ASize);

    // In memory.
    Windows::SetLastError(0);
    const Windows::HICON Direct = Windows::CreateIconFromIcoFile(File.Bytes.data(), File.Bytes.size());
    if (Direct == 0)
        Check(Windows::GetLastError() ==
                  (File.Bytes.empty() ? Windows::ERROR_INVALID_PARAMETER : Windows::ERROR_INVALID_DATA),
              "a refused file without ERROR_INVALID_DATA");
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    if (Direct != 0) {
        Check(Windows::GetIconPixels(Direct, &Width, &Height, &Pixels), "a new icon has no pixels");
        Check(
            Width > 0 && Height > 0 && Width <= 256 && Height <= 256 && Pixels.size() == size_t(Width) * size_t(Height),
            "an icon's size does not match its pixels");
    }
    if (File.Known) {
        Check((Direct != 0) == File.Expected.has_value(),
              File.Expected ? "a good icon file was refused" : "a bad icon file was read");
        if (File.Expected)
            Check(Width == File.Width && Height == File.Height && Pixels == *File.Expected,
                  "an icon decoded to other pixels");
    }

    // As a resource of a module (an icon group keeps the whole file).
    const Windows::TResourceEntry Entry{"FuzzIcon", Windows::RT_GROUP_ICON, File.Bytes.data(), File.Bytes.size()};
    Windows::RegisterModuleResources(FuzzModule, &Entry, 1);
    const Windows::HICON Loaded = Windows::LoadIconA(FuzzModule, "FUZZICON");
    Check((Loaded != 0) == (Direct != 0), "LoadIconA and CreateIconFromIcoFile disagree");
    if (Loaded != 0) {
        std::vector<uint32_t> Again;
        Check(Windows::GetIconPixels(Loaded, nullptr, nullptr, &Again) && Again == Pixels,
              "LoadIconA read other pixels");
        Check(Windows::DestroyIcon(Loaded), "DestroyIcon failed on a live icon");
    }
    {
        Graphics::TIcon Icon;
        if (Direct != 0) {
            // Holding an icon already: a failed load must leave it.
            const Windows::HICON Kept = Windows::CreateIconFromIcoFile(File.Bytes.data(), File.Bytes.size());
            Icon.SetHandle(Kept);
        }
        const Windows::HICON Before = Icon.Handle();
        try {
            Icon.LoadFromResourceName(FuzzModule, "fuzzicon");
            Check(Direct != 0 && Icon.Width() == Width && Icon.Height() == Height,
                  "TIcon read what the platform refused");
            Check(!Windows::GetIconPixels(Before, nullptr, nullptr, nullptr), "TIcon kept the icon it replaced");
        } catch (const Graphics::EInvalidGraphic&) {
            Check(Direct == 0 && Icon.Handle() == Before, "a failed TIcon load changed the icon");
        }
    }
    Windows::UnregisterModuleResources(FuzzModule);

    if (Direct != 0) {
        // On a window: in every fourth input, to keep the rest quick.
        if ((Mode & 6) == 0) {
            CheckOnForm(Direct, Pixels, Width, Height, Mode & 8);  // the form owns it from here
        } else {
            Check(Windows::DestroyIcon(Direct), "DestroyIcon failed on a live icon");
        }
        Windows::SetLastError(0);
        Check(!Windows::DestroyIcon(Direct) && Windows::GetLastError() == Windows::ERROR_INVALID_HANDLE,
              "a destroyed icon was destroyed again");
        Check(!Windows::GetIconPixels(Direct, nullptr, nullptr, nullptr), "a destroyed icon still has pixels");
    }
    return 0;
}
