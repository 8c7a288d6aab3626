// Draws the buttons' default glyph strip and writes it as a 24-bit bitmap file:
// three 25 x 18 images side by side, an orange oval gem with a dark rim on a grey
// backdrop (normal), the gem in gold bearing a dark letter "a" (highlighted), and
// the gem in greys (disabled).
//
//   make_demoglyph OUTPUT.bmp
//
// The output is committed (morphbitbutton/DemoGlyph.bmp); run this again only to
// change the picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int ImageW = 25, ImageH = 18, StripW = 3 * ImageW;

struct RGB {
    double R, G, B;
};

RGB Mix(RGB A, RGB B, double T) { return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T}; }
RGB Scale(RGB A, double K) { return {A.R * K, A.G * K, A.B * K}; }
RGB Grey(RGB A) {
    const double L = 0.299 * A.R + 0.587 * A.G + 0.114 * A.B;
    return {L, L, L};
}

// Lower-case "a", 5 x 7.
const char* const LetterA[] = {
    ".....",
    ".###.",
    "....#",
    ".####",
    "#...#",
    "#..##",
    ".##.#",
};

struct Style {
    RGB Body, Light, Rim;
    bool Letter;
    bool Greys;
};

// Colour of the gem at a point inside it (U, V in -1..1 across the oval).
RGB GemShade(const Style& S, double U, double V, double Dist) {
    // Light from the upper left: brighter there, darker towards the lower right.
    const double Slope = 0.5 + 0.5 * std::clamp(-(U * 0.6 + V * 0.8), -1.0, 1.0);
    RGB C = Mix(Scale(S.Body, 0.72), S.Body, Slope);
    // A soft specular spot.
    const double Du = U + 0.35, Dv = V + 0.45;
    const double Spot = std::exp(-(Du * Du + Dv * Dv) * 9.0);
    C = Mix(C, S.Light, std::min(1.0, Spot * 0.9));
    // The rim: the outer band of the oval.
    if (Dist > 0.78) C = Mix(C, S.Rim, std::min(1.0, (Dist - 0.78) / 0.12));
    return C;
}

void DrawImage(std::vector<RGB>& Strip, int AOffsetX, const Style& S) {
    const RGB Backdrop{150, 150, 150};
    const double Cx = 12.5, Cy = 9.0, Rx = 10.5, Ry = 7.5;
    for (int Y = 0; Y < ImageH; ++Y)
        for (int X = 0; X < ImageW; ++X) {
            // 4 x 4 samples per pixel for smooth edges.
            RGB Sum{0, 0, 0};
            for (int Sy = 0; Sy < 4; ++Sy)
                for (int Sx = 0; Sx < 4; ++Sx) {
                    const double Px = X + (Sx + 0.5) / 4, Py = Y + (Sy + 0.5) / 4;
                    const double U = (Px - Cx) / Rx, V = (Py - Cy) / Ry;
                    const double Dist = std::sqrt(U * U + V * V);
                    RGB C = Dist <= 1.0 ? GemShade(S, U, V, Dist) : Backdrop;
                    Sum = {Sum.R + C.R, Sum.G + C.G, Sum.B + C.B};
                }
            RGB C = Scale(Sum, 1.0 / 16);
            if (S.Letter) {
                const int Lx = X - 10, Ly = Y - 5;
                if (Lx >= 0 && Lx < 5 && Ly >= 0 && Ly < 7 && LetterA[Ly][Lx] == '#') C = {70, 40, 10};
            }
            if (S.Greys) C = Grey(C);
            Strip[static_cast<size_t>(Y) * StripW + AOffsetX + X] = C;
        }
}

void Put16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(V & 0xFF);
    B.push_back(V >> 8);
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back((V >> (8 * I)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    std::vector<RGB> Strip(static_cast<size_t>(StripW) * ImageH);
    const Style Normal{{235, 120, 20}, {255, 225, 170}, {70, 30, 5}, false, false};
    const Style Highlighted{{240, 195, 40}, {255, 250, 210}, {90, 60, 5}, true, false};
    const Style Disabled{{235, 120, 20}, {255, 225, 170}, {70, 30, 5}, false, true};
    DrawImage(Strip, 0, Normal);
    DrawImage(Strip, ImageW, Highlighted);
    DrawImage(Strip, 2 * ImageW, Disabled);

    const uint32_t Stride = (StripW * 3 + 3) & ~3u;
    const uint32_t ImageSize = Stride * ImageH;
    std::vector<uint8_t> File;
    Put16(File, 0x4D42);  // "BM"
    Put32(File, 14 + 40 + ImageSize);
    Put32(File, 0);
    Put32(File, 14 + 40);
    Put32(File, 40);
    Put32(File, StripW);
    Put32(File, ImageH);  // bottom-up
    Put16(File, 1);
    Put16(File, 24);
    Put32(File, 0);  // BI_RGB
    Put32(File, ImageSize);
    Put32(File, 2834);  // 72 dpi
    Put32(File, 2834);
    Put32(File, 0);
    Put32(File, 0);
    for (int Row = ImageH - 1; Row >= 0; --Row) {
        size_t Written = 0;
        for (int X = 0; X < StripW; ++X) {
            const RGB& C = Strip[static_cast<size_t>(Row) * StripW + X];
            auto Byte = [](double V) { return static_cast<uint8_t>(std::lround(std::clamp(V, 0.0, 255.0))); };
            File.push_back(Byte(C.B));
            File.push_back(Byte(C.G));
            File.push_back(Byte(C.R));
            Written += 3;
        }
        for (; Written < Stride; ++Written) File.push_back(0);
    }
    FILE* Out = std::fopen(argv[1], "wb");
    if (Out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool Ok = std::fwrite(File.data(), 1, File.size(), Out) == File.size();
    if (std::fclose(Out) != 0 || !Ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
