// Draws the component palette pictures of the two component classes and writes
// them as bitmap files into OUTDIR:
//   TControlMenu.bmp     24 x 24, 8 bits per pixel with a 255-colour table: a
//                        small window with a blue caption bar and a close box,
//                        its menu dropped down from the caption's icon and
//                        reaching past the window's lower edge;
//   TMorphBitButton.bmp  32 x 32, 24 bits per pixel: an orange oval gem with a
//                        darker rim and a highlight on a light backdrop.
//
//   make_palette_images OUTDIR
//
// The output is committed (package/TControlMenu.bmp, package/TMorphBitButton.bmp);
// run this again only to change the pictures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct RGB {
    double R, G, B;
};

RGB Mix(RGB A, RGB B, double T) { return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T}; }
RGB Scale(RGB A, double K) { return {A.R * K, A.G * K, A.B * K}; }

uint8_t Byte(double V) { return static_cast<uint8_t>(std::lround(std::clamp(V, 0.0, 255.0))); }

class TCanvas {
public:
    TCanvas(int AWidth, int AHeight, RGB AFill)
        : FWidth(AWidth), FHeight(AHeight), FPixels(static_cast<size_t>(AWidth) * AHeight, AFill) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    RGB& At(int AX, int AY) { return FPixels[static_cast<size_t>(AY) * FWidth + AX]; }
    const RGB& At(int AX, int AY) const { return FPixels[static_cast<size_t>(AY) * FWidth + AX]; }

    // Fills the pixels X0..X1, Y0..Y1 (inclusive), clipped to the canvas.
    void Fill(int AX0, int AY0, int AX1, int AY1, RGB AColour) {
        for (int Y = std::max(AY0, 0); Y <= std::min(AY1, FHeight - 1); ++Y)
            for (int X = std::max(AX0, 0); X <= std::min(AX1, FWidth - 1); ++X) At(X, Y) = AColour;
    }
    // A one-pixel outline of the rectangle X0..X1, Y0..Y1 (inclusive).
    void Frame(int AX0, int AY0, int AX1, int AY1, RGB AColour) {
        Fill(AX0, AY0, AX1, AY0, AColour);
        Fill(AX0, AY1, AX1, AY1, AColour);
        Fill(AX0, AY0, AX0, AY1, AColour);
        Fill(AX1, AY0, AX1, AY1, AColour);
    }
    // Darkens the pixels X0..X1, Y0..Y1 (a drop shadow).
    void Shade(int AX0, int AY0, int AX1, int AY1, double AKeep) {
        for (int Y = std::max(AY0, 0); Y <= std::min(AY1, FHeight - 1); ++Y)
            for (int X = std::max(AX0, 0); X <= std::min(AX1, FWidth - 1); ++X) At(X, Y) = Scale(At(X, Y), AKeep);
    }

private:
    int FWidth, FHeight;
    std::vector<RGB> FPixels;
};

// ---------------------------------------------------------------------------
// The control menu's picture.

// The 255-colour table: a 6 x 6 x 6 colour cube (index R * 36 + G * 6 + B, each
// channel in steps of 51) followed by 39 greys that lie between the cube's own.
constexpr int PaletteSize = 255;

std::vector<RGB> MakePalette() {
    std::vector<RGB> Palette;
    for (int R = 0; R < 6; ++R)
        for (int G = 0; G < 6; ++G)
            for (int B = 0; B < 6; ++B) Palette.push_back({R * 51.0, G * 51.0, B * 51.0});
    for (int K = 0; K < PaletteSize - 216; ++K) {
        const double L = std::round((K + 0.5) * 255.0 / 40.0);
        Palette.push_back({L, L, L});
    }
    return Palette;
}

uint8_t Nearest(const std::vector<RGB>& APalette, RGB AColour) {
    size_t Best = 0;
    double BestDist = 1e30;
    for (size_t I = 0; I < APalette.size(); ++I) {
        const double Dr = APalette[I].R - AColour.R, Dg = APalette[I].G - AColour.G, Db = APalette[I].B - AColour.B;
        // Weighted as the eye sees it, so greys stay grey and blues stay blue.
        const double Dist = 3 * Dr * Dr + 4 * Dg * Dg + 2 * Db * Db;
        if (Dist < BestDist) {
            BestDist = Dist;
            Best = I;
        }
    }
    return static_cast<uint8_t>(Best);
}

TCanvas DrawControlMenu() {
    const RGB Backdrop{255, 255, 255}, Outline{51, 51, 51}, Client{204, 204, 204};
    const RGB Caption{0, 51, 204}, MenuFace{255, 255, 255}, ItemLine{102, 102, 102};
    TCanvas C(24, 24, Backdrop);

    // The window: outline, caption bar, client area, with a shadow.
    C.Shade(2, 2, 23, 20, 0.75);
    C.Fill(0, 0, 21, 18, Client);
    C.Frame(0, 0, 21, 18, Outline);
    C.Fill(1, 1, 20, 7, Caption);
    C.Fill(1, 8, 20, 8, Outline);
    // The caption's icon, from which the menu drops.
    C.Fill(2, 2, 6, 6, {255, 204, 0});
    C.Fill(3, 6, 6, 6, {204, 102, 0});
    C.Fill(6, 3, 6, 6, {204, 102, 0});
    // The close box with its cross.
    C.Fill(15, 2, 19, 6, Client);
    C.At(16, 3) = C.At(18, 3) = C.At(17, 4) = C.At(16, 5) = C.At(18, 5) = Outline;

    // The drop-down menu under the icon, reaching past the window's bottom edge.
    const int MX0 = 2, MY0 = 8, MX1 = 14, MY1 = 22;
    C.Shade(MX0 + 1, MY0 + 1, MX1 + 1, MY1 + 1, 0.6);
    C.Fill(MX0, MY0, MX1, MY1, MenuFace);
    C.Frame(MX0, MY0, MX1, MY1, Outline);
    // Item lines (the second one highlighted), a separator, one more item.
    C.Fill(MX0 + 2, 10, MX0 + 9, 10, ItemLine);
    C.Fill(MX0 + 1, 12, MX1 - 1, 14, Caption);
    C.Fill(MX0 + 2, 13, MX0 + 7, 13, MenuFace);
    C.Fill(MX0 + 2, 16, MX0 + 10, 16, ItemLine);
    C.Fill(MX0 + 1, 18, MX1 - 1, 18, Client);
    C.Fill(MX0 + 2, 20, MX0 + 8, 20, ItemLine);
    return C;
}

// ---------------------------------------------------------------------------
// The button's picture.

// Colour of the gem at a point inside it (U, V in -1..1 across the oval).
RGB GemShade(double AU, double AV, double ADist) {
    const RGB Body{235, 120, 20}, Light{255, 230, 180}, Rim{95, 40, 5};
    // Light from the upper left: brighter there, darker towards the lower right.
    const double Slope = 0.5 + 0.5 * std::clamp(-(AU * 0.6 + AV * 0.8), -1.0, 1.0);
    RGB C = Mix(Scale(Body, 0.7), Body, Slope);
    // A soft specular spot.
    const double Du = AU + 0.35, Dv = AV + 0.45;
    const double Spot = std::exp(-(Du * Du + Dv * Dv) * 9.0);
    C = Mix(C, Light, std::min(1.0, Spot * 0.95));
    // The rim: the outer band of the oval.
    if (ADist > 0.8) C = Mix(C, Rim, std::min(1.0, (ADist - 0.8) / 0.12));
    return C;
}

TCanvas DrawMorphBitButton() {
    const RGB Backdrop{236, 236, 240};
    const double Cx = 16.0, Cy = 15.5, Rx = 14.0, Ry = 10.5;
    TCanvas C(32, 32, Backdrop);
    for (int Y = 0; Y < C.Height(); ++Y)
        for (int X = 0; X < C.Width(); ++X) {
            // 4 x 4 samples per pixel for smooth edges.
            RGB Sum{0, 0, 0};
            for (int Sy = 0; Sy < 4; ++Sy)
                for (int Sx = 0; Sx < 4; ++Sx) {
                    const double Px = X + (Sx + 0.5) / 4, Py = Y + (Sy + 0.5) / 4;
                    const double U = (Px - Cx) / Rx, V = (Py - Cy) / Ry;
                    const double Dist = std::sqrt(U * U + V * V);
                    RGB S = Backdrop;
                    if (Dist <= 1.0) {
                        S = GemShade(U, V, Dist);
                    } else {
                        // A soft shadow below and to the right of the gem.
                        const double Su = (Px - Cx - 1.0) / Rx, Sv = (Py - Cy - 1.5) / Ry;
                        const double Sd = std::sqrt(Su * Su + Sv * Sv);
                        if (Sd < 1.15) S = Scale(Backdrop, 1.0 - 0.3 * std::clamp((1.15 - Sd) / 0.15, 0.0, 1.0));
                    }
                    Sum = {Sum.R + S.R, Sum.G + S.G, Sum.B + S.B};
                }
            C.At(X, Y) = Scale(Sum, 1.0 / 16);
        }
    return C;
}

// ---------------------------------------------------------------------------
// Bitmap files.

void Put16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(V & 0xFF);
    B.push_back(V >> 8);
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back((V >> (8 * I)) & 0xFF);
}

// File header and BITMAPINFOHEADER (BI_RGB, 72 dpi).
void PutHeaders(std::vector<uint8_t>& B, int AWidth, int AHeight, int ABitCount, uint32_t AColours,
                uint32_t AImageSize) {
    const uint32_t OffBits = 14 + 40 + AColours * 4;
    Put16(B, 0x4D42);  // "BM"
    Put32(B, OffBits + AImageSize);
    Put32(B, 0);
    Put32(B, OffBits);
    Put32(B, 40);
    Put32(B, static_cast<uint32_t>(AWidth));
    Put32(B, static_cast<uint32_t>(AHeight));  // bottom-up
    Put16(B, 1);
    Put16(B, static_cast<uint16_t>(ABitCount));
    Put32(B, 0);  // BI_RGB
    Put32(B, AImageSize);
    Put32(B, 2834);
    Put32(B, 2834);
    Put32(B, AColours);
    Put32(B, 0);
}

std::vector<uint8_t> Encode8(const TCanvas& C) {
    const std::vector<RGB> Palette = MakePalette();
    const uint32_t Stride = (static_cast<uint32_t>(C.Width()) + 3) & ~3u;
    std::vector<uint8_t> File;
    PutHeaders(File, C.Width(), C.Height(), 8, PaletteSize, Stride * C.Height());
    for (const RGB& P : Palette) {
        File.push_back(Byte(P.B));
        File.push_back(Byte(P.G));
        File.push_back(Byte(P.R));
        File.push_back(0);
    }
    for (int Row = C.Height() - 1; Row >= 0; --Row) {
        uint32_t Written = 0;
        for (int X = 0; X < C.Width(); ++X, ++Written) File.push_back(Nearest(Palette, C.At(X, Row)));
        for (; Written < Stride; ++Written) File.push_back(0);
    }
    return File;
}

std::vector<uint8_t> Encode24(const TCanvas& C) {
    const uint32_t Stride = (static_cast<uint32_t>(C.Width()) * 3 + 3) & ~3u;
    std::vector<uint8_t> File;
    PutHeaders(File, C.Width(), C.Height(), 24, 0, Stride * C.Height());
    for (int Row = C.Height() - 1; Row >= 0; --Row) {
        uint32_t Written = 0;
        for (int X = 0; X < C.Width(); ++X, Written += 3) {
            const RGB& P = C.At(X, Row);
            File.push_back(Byte(P.B));
            File.push_back(Byte(P.G));
            File.push_back(Byte(P.R));
        }
        for (; Written < Stride; ++Written) File.push_back(0);
    }
    return File;
}

bool WriteFile(const std::string& APath, const std::vector<uint8_t>& AData) {
    FILE* Out = std::fopen(APath.c_str(), "wb");
    if (Out == nullptr) {
        std::perror(APath.c_str());
        return false;
    }
    const bool Ok = std::fwrite(AData.data(), 1, AData.size(), Out) == AData.size();
    if (std::fclose(Out) != 0 || !Ok) {
        std::perror(APath.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string Dir = std::string(argv[1]) + "/";
    const bool Ok = WriteFile(Dir + "TControlMenu.bmp", Encode8(DrawControlMenu())) &&
                    WriteFile(Dir + "TMorphBitButton.bmp", Encode24(DrawMorphBitButton()));
    return Ok ? 0 : 1;
}
