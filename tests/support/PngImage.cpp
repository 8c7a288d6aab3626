// PNG files through libpng's simplified interface, which does the colour type,
// bit depth and gamma conversions for us.
#include "PngImage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace TestPng {

namespace {

// The sign tests come first, so a negative size is rejected before the casts to size_t could turn
// it into a huge count. A 2 x 3 image passes only with exactly 6 pixels.
bool Consistent(const TImage& AImage) {
    return AImage.Width > 0 && AImage.Height > 0 &&
           AImage.Pixels.size() == size_t(AImage.Width) * size_t(AImage.Height);
}

// Shift 16 gives red, 8 green, 0 blue: 0x123456 with 8 gives 0x34. The result is a signed int so
// that two channels can be subtracted.
int Channel(uint32_t APixel, int AShift) { return int((APixel >> AShift) & 0xFF); }

// The top byte is masked off, as the comparison ignores it too.
std::string Hex(uint32_t APixel) {
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "0x%06X", unsigned(APixel & 0xFFFFFF));
    return Buffer;
}

// Only the exact value "1" counts; unset, empty or "true" leave the references alone.
bool Updating() {
    const char* Value = std::getenv("TOVREN_UPDATE_REFERENCES");
    return Value && std::strcmp(Value, "1") == 0;
}

// Writes the image, creating its folder; false when that fails.
bool WriteWithFolder(const std::filesystem::path& APath, const TImage& AImage) {
    // A folder that cannot be made is not reported here: the write that follows fails and gives
    // the false.
    std::error_code Ignored;
    if (APath.has_parent_path()) std::filesystem::create_directories(APath.parent_path(), Ignored);
    return WritePng(APath.string(), AImage);
}

}  // namespace

bool WritePng(const std::string& APath, const TImage& AImage) {
    // libpng takes the buffer's size from Width and Height alone, so a shorter pixel vector would
    // be read past its end.
    if (!Consistent(AImage)) return false;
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

// AImage is assigned only after the whole file has been decoded, so a false result leaves it as it
// was.
bool ReadPng(const std::string& APath, TImage& AImage) {
    png_image Image;
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, APath.c_str())) return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which computes the buffer from it.
    Image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> Rgb(PNG_IMAGE_SIZE(Image));
    // RGB output has no alpha, so transparent pixels are blended onto black.
    const png_color Black{0, 0, 0};
    if (!png_image_finish_read(&Image, &Black, Rgb.data(), 0, nullptr)) {
        png_image_free(&Image);
        return false;
    }
    AImage.Width = int(Image.width);
    AImage.Height = int(Image.height);
    AImage.Pixels.resize(size_t(AImage.Width) * size_t(AImage.Height));
    for (size_t I = 0; I < AImage.Pixels.size(); ++I)
        AImage.Pixels[I] = uint32_t(Rgb[I * 3]) << 16 | uint32_t(Rgb[I * 3 + 1]) << 8 | Rgb[I * 3 + 2];
    return true;
}

std::filesystem::path OutputDir() {
    // The environment wins over the path compiled in; an empty value counts as unset.
    const char* Dir = std::getenv("TOVREN_TEST_OUTPUT_DIR");
    return std::filesystem::path(Dir && *Dir ? Dir : TOVREN_TEST_OUTPUT_DIR);
}

// Returns an empty string on a match, otherwise the text of the failure. AActual must hold Width *
// Height pixels, since the loop below indexes it by the reference's count.
std::string CompareWithReference(const TImage& AActual, const std::string& AReferencePath, int ATolerance) {
    const std::filesystem::path Reference(AReferencePath);
    // Only the file name is kept, so references of the same name in different folders share one
    // output file.
    const std::filesystem::path Output = OutputDir() / Reference.filename().replace_extension(".png");
    // A picture left by an earlier run that differed is stale once this one matches.
    auto Matched = [&Output] {
        // With an error code, a file that can't be removed doesn't throw and the match still
        // stands.
        std::error_code Ignored;
        std::filesystem::remove(Output, Ignored);
        return std::string();
    };
    if (Updating()) {
        if (WriteWithFolder(Reference, AActual)) return Matched();
        return "cannot write the reference " + AReferencePath;
    }

    std::ostringstream Why;
    TImage Expected;
    if (!ReadPng(AReferencePath, Expected)) {
        Why << "the reference " << AReferencePath << " is missing or unreadable";
    } else if (Expected.Width != AActual.Width || Expected.Height != AActual.Height) {
        Why << "the picture is " << AActual.Width << " x " << AActual.Height << ", the reference "
            << AReferencePath << " is " << Expected.Width << " x " << Expected.Height;
    } else {
        size_t Differing = 0;
        int Worst = 0, FirstX = -1, FirstY = -1;
        for (size_t I = 0; I < Expected.Pixels.size(); ++I) {
            int Delta = 0;
            // The largest channel difference decides: 0x102030 against 0x122035 differs by 2, 0
            // and 5, so Delta is 5, accepted at tolerance 5 and counted at 4.
            for (int Shift : {0, 8, 16})
                Delta = std::max(Delta, std::abs(Channel(AActual.Pixels[I], Shift) - Channel(Expected.Pixels[I], Shift)));
            if (Delta <= ATolerance) continue;
            // The old count is tested, so only the first differing pixel sets the position: index
            // 7 in a picture 3 wide is (1, 2).
            if (Differing++ == 0) {
                FirstX = int(I % size_t(Expected.Width));
                FirstY = int(I / size_t(Expected.Width));
            }
            Worst = std::max(Worst, Delta);
        }
        if (Differing == 0) return Matched();
        const size_t First = size_t(FirstY) * size_t(Expected.Width) + size_t(FirstX);
        Why << Differing << " pixels differ from " << AReferencePath << " by more than " << ATolerance
            << " (up to " << Worst << "); the first at (" << FirstX << ", " << FirstY << "): "
            << Hex(AActual.Pixels[First]) << " instead of " << Hex(Expected.Pixels[First]);
    }

    // Reached for a missing reference and a wrong size as well, so the drawn picture can be looked
    // at in each case.
    if (WriteWithFolder(Output, AActual)) Why << "; the picture drawn is in " << Output.string();
    else Why << "; the picture drawn could not be written to " << Output.string();
    Why << " (TOVREN_UPDATE_REFERENCES=1 makes it the new reference)";
    return Why.str();
}

}  // namespace TestPng
