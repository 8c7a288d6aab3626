// Draws the demonstration program's glyph strips and application icon from the
// buttons' default glyph and writes them into OUTDIR:
//   CloseGlyph.bmp     the default glyph's orange gem (normal); the gem bearing a
//                      light cross (highlighted); the caption buttons' grey gem
//                      (disabled);
//   MinimizeGlyph.bmp  as CloseGlyph.bmp, the highlighted gem bearing a light
//                      arrow that points down to the lower left;
//   MaximizeGlyph.bmp  as CloseGlyph.bmp, the highlighted gem bearing a light
//                      arrow that points up to the upper right;
//   DefaultGlyph.bmp   the default glyph's pixels;
//   MainIcon.ico       the application icon: 32 x 32, 16 colours, an orange
//                      oval gem on a transparent background.
// The caption buttons' grey gem is the default glyph's disabled gem made a few
// grey levels lighter. The four strips are 4160-byte bitmap files whose header
// states an image size of 0 and which end in two zero bytes.
//
//   make_demo_strips DEMOGLYPH.bmp OUTDIR
//
// The output is committed (demo/); run this again only to change the pictures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ImageW = 25, ImageH = 18, StripW = 3 * ImageW;
constexpr uint32_t Stride = (StripW * 3 + 3) & ~3u;  // 228
constexpr uint32_t PixelBytes = Stride * ImageH;    // 4104
constexpr uint32_t HeaderBytes = 14 + 40;

// The oval of the default glyph's gem in each 25 x 18 image.
constexpr double GemCx = 12.5, GemCy = 9.0, GemRx = 10.5, GemRy = 7.5;

struct RGB {
    double R, G, B;
};

RGB Mix(RGB A, RGB B, double T) { return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T}; }
RGB Scale(RGB A, double K) { return {A.R * K, A.G * K, A.B * K}; }

uint8_t Byte(double V) { return static_cast<uint8_t>(std::lround(std::clamp(V, 0.0, 255.0))); }

uint32_t Get32(const std::vector<uint8_t>& B, size_t AAt) {
    return B[AAt] | (B[AAt + 1] << 8) | (B[AAt + 2] << 16) | (static_cast<uint32_t>(B[AAt + 3]) << 24);
}
uint16_t Get16(const std::vector<uint8_t>& B, size_t AAt) { return static_cast<uint16_t>(B[AAt] | (B[AAt + 1] << 8)); }

void Put16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(V & 0xFF);
    B.push_back(V >> 8);
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back((V >> (8 * I)) & 0xFF);
}

// A strip's pixel block as the bitmap file holds it: bottom-up rows of B, G, R
// bytes, each row padded to Stride.
class TStrip {
public:
    explicit TStrip(std::vector<uint8_t> ABytes) : FBytes(std::move(ABytes)) {}

    const std::vector<uint8_t>& Bytes() const { return FBytes; }

    // X across the whole strip, Y from the top.
    RGB Get(int AX, int AY) const {
        const uint8_t* P = &FBytes[Offset(AX, AY)];
        return {double(P[2]), double(P[1]), double(P[0])};
    }
    void Set(int AX, int AY, RGB AColour) {
        uint8_t* P = &FBytes[Offset(AX, AY)];
        P[0] = Byte(AColour.B);
        P[1] = Byte(AColour.G);
        P[2] = Byte(AColour.R);
    }

private:
    static size_t Offset(int AX, int AY) { return static_cast<size_t>(ImageH - 1 - AY) * Stride + AX * 3; }
    std::vector<uint8_t> FBytes;
};

struct TGlyphFile {
    std::vector<uint8_t> Pixels;  // PixelBytes bytes
    uint32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
};

bool ReadGlyph(const char* APath, TGlyphFile& AGlyph) {
    FILE* In = std::fopen(APath, "rb");
    if (In == nullptr) {
        std::perror(APath);
        return false;
    }
    std::vector<uint8_t> File;
    uint8_t Buffer[4096];
    size_t Got;
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, In)) > 0) File.insert(File.end(), Buffer, Buffer + Got);
    std::fclose(In);
    if (File.size() < HeaderBytes || File[0] != 'B' || File[1] != 'M' || Get32(File, 14) != 40 ||
        Get32(File, 18) != StripW || Get32(File, 22) != ImageH || Get16(File, 26) != 1 || Get16(File, 28) != 24 ||
        Get32(File, 30) != 0) {
        std::fprintf(stderr, "%s: not a 24-bit bottom-up %d x %d bitmap file\n", APath, StripW, ImageH);
        return false;
    }
    const uint32_t Bits = Get32(File, 10);
    if (Bits < HeaderBytes || File.size() < Bits + PixelBytes) {
        std::fprintf(stderr, "%s: the pixel rows are cut short\n", APath);
        return false;
    }
    AGlyph.Pixels.assign(File.begin() + Bits, File.begin() + Bits + PixelBytes);
    AGlyph.XPelsPerMeter = Get32(File, 38);
    AGlyph.YPelsPerMeter = Get32(File, 42);
    return true;
}

// ---------------------------------------------------------------------------
// The marks of the highlighted images.

struct TSegment {
    double X0, Y0, X1, Y1;
};

double DistanceToSegment(double APx, double APy, const TSegment& S) {
    const double Dx = S.X1 - S.X0, Dy = S.Y1 - S.Y0;
    const double T = std::clamp(((APx - S.X0) * Dx + (APy - S.Y0) * Dy) / (Dx * Dx + Dy * Dy), 0.0, 1.0);
    const double Ex = APx - (S.X0 + T * Dx), Ey = APy - (S.Y0 + T * Dy);
    return std::sqrt(Ex * Ex + Ey * Ey);
}

// The share of the pixel X, Y (image coordinates) that strokes of the given
// width along the segments cover, from 8 x 8 samples.
double Coverage(const std::vector<TSegment>& AMark, double AWidth, double AShiftX, double AShiftY, int AX, int AY) {
    int Inside = 0;
    for (int Sy = 0; Sy < 8; ++Sy)
        for (int Sx = 0; Sx < 8; ++Sx) {
            const double Px = AX + (Sx + 0.5) / 8 - AShiftX, Py = AY + (Sy + 0.5) / 8 - AShiftY;
            for (const TSegment& S : AMark)
                if (DistanceToSegment(Px, Py, S) <= AWidth / 2) {
                    ++Inside;
                    break;
                }
        }
    return Inside / 64.0;
}

// An arrow from the tail to the tip with an open head of two strokes, each
// AHead long along the axes.
std::vector<TSegment> Arrow(double ATailX, double ATailY, double ATipX, double ATipY, double AHead) {
    const double Sx = ATailX < ATipX ? -1 : 1, Sy = ATailY < ATipY ? -1 : 1;
    return {{ATailX, ATailY, ATipX, ATipY},
            {ATipX, ATipY, ATipX + Sx * AHead, ATipY},
            {ATipX, ATipY, ATipX, ATipY + Sy * AHead}};
}

// Draws the mark over the normal image into the highlighted image: a soft dark
// shadow a little below and to the right, then the light strokes.
void DrawHighlighted(TStrip& AStrip, const std::vector<TSegment>& AMark) {
    const RGB Light{255, 246, 222}, Shadow{90, 40, 5};
    constexpr double Width = 1.7;
    for (int Y = 0; Y < ImageH; ++Y)
        for (int X = 0; X < ImageW; ++X) {
            RGB C = AStrip.Get(X, Y);
            C = Mix(C, Shadow, 0.45 * Coverage(AMark, Width, 0.6, 0.6, X, Y));
            C = Mix(C, Light, Coverage(AMark, Width, 0, 0, X, Y));
            AStrip.Set(ImageW + X, Y, C);
        }
}

// The caption buttons' disabled image: the default glyph's grey gem lighter by
// a few levels, by as much of each pixel as the oval covers; the backdrop stays.
void DrawDisabled(TStrip& AStrip, const TStrip& ADefault) {
    constexpr double Lighter = 3;
    for (int Y = 0; Y < ImageH; ++Y)
        for (int X = 0; X < ImageW; ++X) {
            int Inside = 0;
            for (int Sy = 0; Sy < 4; ++Sy)
                for (int Sx = 0; Sx < 4; ++Sx) {
                    const double U = (X + (Sx + 0.5) / 4 - GemCx) / GemRx, V = (Y + (Sy + 0.5) / 4 - GemCy) / GemRy;
                    if (U * U + V * V <= 1.0) ++Inside;
                }
            const double Shift = std::round(Lighter * Inside / 16.0);
            const RGB C = ADefault.Get(2 * ImageW + X, Y);
            AStrip.Set(2 * ImageW + X, Y, {C.R + Shift, C.G + Shift, C.B + Shift});
        }
}

std::vector<uint8_t> StripFile(const TStrip& AStrip, const TGlyphFile& AGlyph) {
    std::vector<uint8_t> File;
    const uint32_t Size = HeaderBytes + PixelBytes + 2;
    Put16(File, 0x4D42);  // "BM"
    Put32(File, Size);
    Put32(File, 0);
    Put32(File, HeaderBytes);
    Put32(File, 40);
    Put32(File, StripW);
    Put32(File, ImageH);  // bottom-up
    Put16(File, 1);
    Put16(File, 24);
    Put32(File, 0);  // BI_RGB
    Put32(File, 0);  // image size left to the reader
    Put32(File, AGlyph.XPelsPerMeter);
    Put32(File, AGlyph.YPelsPerMeter);
    Put32(File, 0);
    Put32(File, 0);
    File.insert(File.end(), AStrip.Bytes().begin(), AStrip.Bytes().end());
    File.push_back(0);
    File.push_back(0);
    return File;
}

// ---------------------------------------------------------------------------
// The application icon.

constexpr int IconSize = 32;

// Black stands for the transparent pixels; the others run from the rim's brown
// through the gem's oranges to its specular spot.
const std::array<RGB, 16> IconPalette{{
    {0, 0, 0},
    {70, 30, 5},
    {100, 44, 8},
    {130, 59, 10},
    {155, 74, 13},
    {172, 84, 14},
    {185, 92, 16},
    {198, 98, 17},
    {210, 105, 18},
    {222, 112, 19},
    {235, 120, 20},
    {239, 136, 42},
    {243, 155, 72},
    {247, 175, 105},
    {251, 195, 135},
    {254, 214, 160},
}};

// The gem's colour at a point inside it (U, V in -1..1 across the oval), lit
// from the upper left as the default glyph's gem is.
RGB IconGemShade(double U, double V, double Dist) {
    const RGB Body{235, 120, 20}, Light{255, 225, 170}, Rim{70, 30, 5};
    const double Slope = 0.5 + 0.5 * std::clamp(-(U * 0.6 + V * 0.8), -1.0, 1.0);
    RGB C = Mix(Scale(Body, 0.72), Body, Slope);
    const double Du = U + 0.35, Dv = V + 0.45;
    const double Spot = std::exp(-(Du * Du + Dv * Dv) * 9.0);
    C = Mix(C, Light, std::min(1.0, Spot * 0.9));
    if (Dist > 0.8) C = Mix(C, Rim, std::min(1.0, (Dist - 0.8) / 0.1));
    return C;
}

int NearestColour(RGB AColour) {
    int Best = 0;
    double BestDistance = 1e300;
    for (int I = 0; I < static_cast<int>(IconPalette.size()); ++I) {
        const RGB& P = IconPalette[I];
        const double Dr = P.R - AColour.R, Dg = P.G - AColour.G, Db = P.B - AColour.B;
        const double D = 0.30 * Dr * Dr + 0.59 * Dg * Dg + 0.11 * Db * Db;
        if (D < BestDistance) {
            BestDistance = D;
            Best = I;
        }
    }
    return Best;
}

std::vector<uint8_t> IconFile() {
    // Colour indices, top row first; -1 for a transparent pixel.
    std::vector<int> Index(IconSize * IconSize, -1);
    const double Cx = 16.0, Cy = 16.0, Rx = 15.0, Ry = 11.0;
    for (int Y = 0; Y < IconSize; ++Y)
        for (int X = 0; X < IconSize; ++X) {
            RGB Sum{0, 0, 0};
            int Inside = 0;
            for (int Sy = 0; Sy < 4; ++Sy)
                for (int Sx = 0; Sx < 4; ++Sx) {
                    const double U = (X + (Sx + 0.5) / 4 - Cx) / Rx, V = (Y + (Sy + 0.5) / 4 - Cy) / Ry;
                    const double Dist = std::sqrt(U * U + V * V);
                    if (Dist > 1.0) continue;
                    const RGB C = IconGemShade(U, V, Dist);
                    Sum = {Sum.R + C.R, Sum.G + C.G, Sum.B + C.B};
                    ++Inside;
                }
            // A pixel belongs to the gem when the oval covers most of it; the
            // edge pixels then take the rim's colour.
            if (Inside >= 8) Index[Y * IconSize + X] = NearestColour(Scale(Sum, 1.0 / Inside));
        }

    constexpr uint32_t XorStride = IconSize / 2, AndStride = ((IconSize + 31) / 32) * 4;
    constexpr uint32_t ImageBytes = 40 + 16 * 4 + XorStride * IconSize + AndStride * IconSize;
    std::vector<uint8_t> File;
    // The icon directory with its one entry.
    Put16(File, 0);
    Put16(File, 1);  // icon
    Put16(File, 1);
    File.push_back(IconSize);
    File.push_back(IconSize);
    File.push_back(16);  // colours
    File.push_back(0);
    Put16(File, 1);  // planes
    Put16(File, 4);  // bits per pixel
    Put32(File, ImageBytes);
    Put32(File, 6 + 16);
    // The image: header, colour table, colour rows, mask rows (both bottom-up).
    Put32(File, 40);
    Put32(File, IconSize);
    Put32(File, 2 * IconSize);  // colour rows and mask rows
    Put16(File, 1);
    Put16(File, 4);
    Put32(File, 0);
    Put32(File, XorStride * IconSize + AndStride * IconSize);
    Put32(File, 0);
    Put32(File, 0);
    Put32(File, 0);
    Put32(File, 0);
    for (const RGB& C : IconPalette) {
        File.push_back(Byte(C.B));
        File.push_back(Byte(C.G));
        File.push_back(Byte(C.R));
        File.push_back(0);
    }
    for (int Y = IconSize - 1; Y >= 0; --Y)
        for (int X = 0; X < IconSize; X += 2) {
            const int Left = std::max(Index[Y * IconSize + X], 0), Right = std::max(Index[Y * IconSize + X + 1], 0);
            File.push_back(static_cast<uint8_t>(Left << 4 | Right));
        }
    for (int Y = IconSize - 1; Y >= 0; --Y) {
        std::vector<uint8_t> Row(AndStride, 0);
        for (int X = 0; X < IconSize; ++X)
            if (Index[Y * IconSize + X] < 0) Row[X / 8] |= static_cast<uint8_t>(0x80 >> (X % 8));
        File.insert(File.end(), Row.begin(), Row.end());
    }
    return File;
}

bool WriteFile(const std::string& APath, const std::vector<uint8_t>& AFile) {
    FILE* Out = std::fopen(APath.c_str(), "wb");
    if (Out == nullptr) {
        std::perror(APath.c_str());
        return false;
    }
    const bool Ok = std::fwrite(AFile.data(), 1, AFile.size(), Out) == AFile.size();
    if (std::fclose(Out) != 0 || !Ok) {
        std::perror(APath.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DEMOGLYPH.bmp OUTDIR\n", argv[0]);
        return 2;
    }
    TGlyphFile Glyph;
    if (!ReadGlyph(argv[1], Glyph)) return 1;
    const std::string OutDir = argv[2];
    const TStrip Default(Glyph.Pixels);

    // The close cross and the two arrows, in the gem's middle.
    const std::vector<TSegment> Cross{{8.5, 5.0, 16.5, 13.0}, {16.5, 5.0, 8.5, 13.0}};
    const std::vector<TSegment> Minimize = Arrow(16.5, 5.0, 9.0, 12.5, 4.0);
    const std::vector<TSegment> Maximize = Arrow(8.5, 13.0, 16.0, 5.5, 4.0);

    struct TOutput {
        const char* Name;
        const std::vector<TSegment>* Mark;
    };
    const TOutput Captions[] = {
        {"CloseGlyph.bmp", &Cross},
        {"MinimizeGlyph.bmp", &Minimize},
        {"MaximizeGlyph.bmp", &Maximize},
    };
    for (const TOutput& Output : Captions) {
        TStrip Strip = Default;
        DrawHighlighted(Strip, *Output.Mark);
        DrawDisabled(Strip, Default);
        if (!WriteFile(OutDir + "/" + Output.Name, StripFile(Strip, Glyph))) return 1;
    }
    if (!WriteFile(OutDir + "/DefaultGlyph.bmp", StripFile(Default, Glyph))) return 1;
    if (!WriteFile(OutDir + "/MainIcon.ico", IconFile())) return 1;
    return 0;
}
