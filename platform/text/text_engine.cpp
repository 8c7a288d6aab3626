// Text for the menu renderer: UTF-8 decoding, the regular and bold faces
// (found by fontconfig or named by file), a glyph cache, and text runs.
//
// FreeType starts on first use and ends with the process (a static engine).
// Glyphs are rendered once per (face, size, code point) and kept; drawing a
// menu after its first appearance only blends cached coverage masks.
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/exceptions.h"
#include "platform/menu/menu_render.h"
#include "platform/text/font_libraries.h"
#include "platform/text/text_engine.h"

namespace Windows::Text {

std::u32string DecodeUtf8(const std::string& AText) {
    std::u32string Out;
    Out.reserve(AText.size());
    const size_t N = AText.size();
    size_t I = 0;
    while (I < N) {
        const unsigned Lead = static_cast<unsigned char>(AText[I]);
        if (Lead < 0x80) {
            Out.push_back(char32_t(Lead));
            ++I;
            continue;
        }
        // The range of the first continuation byte rules out overlong forms,
        // surrogates and code points past U+10FFFF in one check.
        int Need;
        char32_t Code;
        unsigned Lo = 0x80, Hi = 0xBF;
        if (Lead >= 0xC2 && Lead <= 0xDF) {
            Need = 1;
            Code = Lead & 0x1F;
        } else if (Lead >= 0xE0 && Lead <= 0xEF) {
            Need = 2;
            Code = Lead & 0x0F;
            if (Lead == 0xE0) Lo = 0xA0;
            if (Lead == 0xED) Hi = 0x9F;
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            Need = 3;
            Code = Lead & 0x07;
            if (Lead == 0xF0) Lo = 0x90;
            if (Lead == 0xF4) Hi = 0x8F;
        } else {
            Out.push_back(U'\uFFFD');
            ++I;
            continue;
        }
        size_t J = I + 1;
        bool Valid = true;
        for (int K = 0; K < Need; ++K, ++J) {
            const unsigned Byte = J < N ? static_cast<unsigned char>(AText[J]) : 0;
            if (J >= N || Byte < Lo || Byte > Hi) {
                Valid = false;
                break;
            }
            Code = (Code << 6) | (Byte & 0x3F);
            Lo = 0x80;
            Hi = 0xBF;
        }
        // A broken sequence is replaced as a whole up to the byte that broke
        // it; that byte starts over.
        Out.push_back(Valid ? Code : U'\uFFFD');
        I = J;
    }
    return Out;
}

char32_t ToLower(char32_t C) {
    if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
    if ((C >= 0xC0 && C <= 0xDE && C != 0xD7)) return C + 32;
    if (C >= 0x100 && C <= 0x17F) {
        if (C == 0x130) return U'i';
        if (C == 0x178) return 0xFF;
        if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E)) return (C & 1) ? C + 1 : C;
        if (C == 0x138 || C == 0x149 || C == 0x17F) return C;
        return (C & 1) ? C : C + 1;
    }
    if (C >= 0x391 && C <= 0x3AB && C != 0x3A2) return C + 32;
    if (C == 0x386) return 0x3AC;
    if (C >= 0x388 && C <= 0x38A) return C + 37;
    if (C == 0x38C) return 0x3CC;
    if (C == 0x38E || C == 0x38F) return C + 63;
    if (C >= 0x410 && C <= 0x42F) return C + 32;
    if (C >= 0x400 && C <= 0x40F) return C + 80;
    if (C >= 0x460 && C <= 0x4FF && !(C >= 0x482 && C <= 0x489)) {
        // Cyrillic supplement pairs: upper even, lower odd (Ӏ and the
        // odd-upper stretch from U+04C1 aside).
        if (C == 0x4C0) return 0x4CF;
        if (C >= 0x4C1 && C <= 0x4CE) return (C & 1) ? C + 1 : C;
        return (C & 1) ? C : C + 1;
    }
    return C;
}

namespace {

struct TGlyph {
    int Left = 0, Top = 0;  // bitmap's top-left relative to the pen on the baseline (Top up)
    int Width = 0, Height = 0;
    int Advance = 0;
    std::vector<uint8_t> Coverage;
};

std::string FreeTypeReason(FT_Error AError) {
    switch (AError) {
        case FT_Err_Cannot_Open_Resource: return "the file cannot be opened";
        case FT_Err_Unknown_File_Format: return "not a font file FreeType knows";
        case FT_Err_Invalid_File_Format: return "the font file is damaged";
        case FT_Err_Invalid_Pixel_Size: return "the face has no glyphs of the pixel size asked for";
        case FT_Err_Out_Of_Memory: return "out of memory";
        default: return "FreeType error " + std::to_string(AError);
    }
}

class TFace {
public:
    TFace(FT_Face AFace, std::string AFile) : FFace(AFace), FFile(std::move(AFile)) {}
    ~TFace() { FreeType().Done_Face(FFace); }
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;

    const std::string& File() const { return FFile; }

    void SetSize(int APixels) {
        if (APixels == FSize) return;
        if (FT_Error E = FreeType().Set_Pixel_Sizes(FFace, 0, FT_UInt(APixels)))
            throw SysUtils::Exception("Cannot use the font file '" + FFile + "' at " + std::to_string(APixels) +
                                      " pixels: " + FreeTypeReason(E));
        FSize = APixels;
        // Hinted size metrics are whole pixels already (ascender rounded up,
        // descender down).
        FMetrics.Ascent = int((FFace->size->metrics.ascender + 63) >> 6);
        FMetrics.Descent = int((-FFace->size->metrics.descender + 63) >> 6);
    }
    const TFontMetrics& Metrics() const { return FMetrics; }

    const TGlyph& Glyph(char32_t ACode) {
        const uint64_t Key = (uint64_t(FSize) << 32) | uint64_t(ACode);
        if (auto It = FGlyphs.find(Key); It != FGlyphs.end()) return It->second;
        // A text full of rare code points at many sizes must not grow the
        // cache for ever; starting over is cheap next to FreeType's work.
        if (FGlyphs.size() >= 8192) FGlyphs.clear();
        TGlyph& G = FGlyphs[Key];
        const FT_UInt Index = FreeType().Get_Char_Index(FFace, FT_ULong(ACode));
        if (FreeType().Load_Glyph(FFace, Index, FT_LOAD_DEFAULT) != 0) return G;
        FT_GlyphSlot Slot = FFace->glyph;
        G.Advance = int((Slot->advance.x + 32) >> 6);
        if (FreeType().Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) != 0 || Slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return G;
        const FT_Bitmap& B = Slot->bitmap;
        G.Left = Slot->bitmap_left;
        G.Top = Slot->bitmap_top;
        G.Width = int(B.width);
        G.Height = int(B.rows);
        G.Coverage.resize(size_t(G.Width) * size_t(G.Height));
        for (int Y = 0; Y < G.Height; ++Y) {
            const unsigned char* Src = B.pitch >= 0 ? B.buffer + size_t(Y) * size_t(B.pitch)
                                                    : B.buffer + size_t(G.Height - 1 - Y) * size_t(-B.pitch);
            std::copy(Src, Src + G.Width, G.Coverage.begin() + ptrdiff_t(Y) * G.Width);
        }
        return G;
    }

private:
    FT_Face FFace;
    std::string FFile;
    int FSize = 0;
    TFontMetrics FMetrics;
    std::unordered_map<uint64_t, TGlyph> FGlyphs;
};

// Where fontconfig finds a face; throws when it finds nothing usable.
struct TFontLocation {
    std::string File;
    int Index = 0;
};

TFontLocation FindFont(const char* APattern) {
    const std::string Name = APattern;
    FcConfig* Config = Fontconfig().InitLoadConfigAndFonts();
    if (!Config) throw SysUtils::Exception("Cannot find the font '" + Name + "': fontconfig is not configured");
    FcPattern* Pattern = Fontconfig().NameParse(reinterpret_cast<const FcChar8*>(APattern));
    TFontLocation Found;
    if (Pattern) {
        Fontconfig().ConfigSubstitute(Config, Pattern, FcMatchPattern);
        Fontconfig().DefaultSubstitute(Pattern);
        FcResult Result;
        if (FcPattern* Match = Fontconfig().FontMatch(Config, Pattern, &Result)) {
            FcChar8* File = nullptr;
            if (Fontconfig().PatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch && File)
                Found.File = reinterpret_cast<const char*>(File);
            int Index = 0;
            if (Fontconfig().PatternGetInteger(Match, FC_INDEX, 0, &Index) == FcResultMatch) Found.Index = Index;
            Fontconfig().PatternDestroy(Match);
        }
        Fontconfig().PatternDestroy(Pattern);
    }
    Fontconfig().ConfigDestroy(Config);
    if (Found.File.empty()) throw SysUtils::Exception("Cannot find the font '" + Name + "' (fontconfig has no match)");
    return Found;
}

class TEngine {
public:
    ~TEngine() {
        for (auto& F : FFaces) F.reset();
        if (FLibrary) FreeType().Done_FreeType(FLibrary);
    }

    // The face of a style at the current pixel size, loaded on first use.
    TFace& Face(bool ABold) {
        std::unique_ptr<TFace>& F = FFaces[ABold];
        if (!F) {
            const char* Pattern = ABold ? "DejaVu Sans:bold" : "DejaVu Sans";
            const TFontLocation Where = FindFont(Pattern);
            F = Open(Where.File, Where.Index, std::string("the font '") + Pattern + "' (" + Where.File + ")");
        }
        F->SetSize(FPixelSize);
        return *F;
    }

    void SetFiles(const std::string& AFile, const std::string& ABoldFile) {
        // Both files load before either replaces a face: a bad name leaves the
        // fonts as they were.
        const std::string* Wanted[2] = {&AFile, &ABoldFile};
        std::unique_ptr<TFace> Opened[2];
        for (int I = 0; I < 2; ++I)
            if (!Wanted[I]->empty() && !(FFaces[I] && FNamed[I] && FFaces[I]->File() == *Wanted[I]))
                Opened[I] = Open(*Wanted[I], 0, "the font file '" + *Wanted[I] + "'");
        for (int I = 0; I < 2; ++I) {
            if (Opened[I]) FFaces[I] = std::move(Opened[I]);
            else if (Wanted[I]->empty() && FNamed[I]) FFaces[I].reset();  // back to fontconfig's choice
            FNamed[I] = !Wanted[I]->empty();
        }
    }

    int PixelSize() const { return FPixelSize; }
    void SetPixelSize(int APixels) { FPixelSize = std::clamp(APixels, 4, 256); }

private:
    std::unique_ptr<TFace> Open(const std::string& AFile, int AIndex, const std::string& AWhat) {
        if (!FLibrary) {
            if (FT_Error E = FreeType().Init_FreeType(&FLibrary)) {
                FLibrary = nullptr;
                throw SysUtils::Exception("Cannot load " + AWhat + ": FreeType does not start (" +
                                          FreeTypeReason(E) + ")");
            }
        }
        FT_Face Face = nullptr;
        if (FT_Error E = FreeType().New_Face(FLibrary, AFile.c_str(), FT_Long(AIndex), &Face))
            throw SysUtils::Exception("Cannot load " + AWhat + ": " + FreeTypeReason(E));
        auto Result = std::make_unique<TFace>(Face, AFile);
        Result->SetSize(FPixelSize);  // a bitmap-only face fails here, not in the middle of a draw
        return Result;
    }

    FT_Library FLibrary = nullptr;
    std::unique_ptr<TFace> FFaces[2];
    bool FNamed[2] = {false, false};  // loaded from a file named by SetFontFiles
    int FPixelSize = 12;
};

TEngine& Engine() {
    static TEngine Instance;
    return Instance;
}

}  // namespace

TFontMetrics Metrics() { return Engine().Face(false).Metrics(); }

int PixelSize() { return Engine().PixelSize(); }

int RunWidth(const char32_t* AText, size_t ALength, bool ABold) {
    TFace& F = Engine().Face(ABold);
    int Width = 0;
    for (size_t I = 0; I < ALength; ++I) Width += F.Glyph(AText[I]).Advance;
    return Width;
}

int DrawRun(TPainter& ASurface, int X, int ABaseline, const char32_t* AText, size_t ALength, uint32_t AColor,
            bool ABold) {
    TFace& F = Engine().Face(ABold);
    for (size_t I = 0; I < ALength; ++I) {
        const TGlyph& G = F.Glyph(AText[I]);
        if (!G.Coverage.empty())
            ASurface.Mask(X + G.Left, ABaseline - G.Top, G.Coverage.data(), G.Width, G.Height, G.Width, AColor);
        X += G.Advance;
    }
    return X;
}

}  // namespace Windows::Text

namespace Windows::MenuRender {

void SetFontFiles(const std::string& AFile, const std::string& ABoldFile) { Text::Engine().SetFiles(AFile, ABoldFile); }

void SetPixelSize(int APixels) { Text::Engine().SetPixelSize(APixels); }

int TextWidth(const std::string& AText, bool ABold) {
    const std::u32string Text = Text::DecodeUtf8(AText);
    return Text::RunWidth(Text.data(), Text.size(), ABold);
}

int LineHeight() { return Text::Metrics().Height(); }

void DrawText(const TPixelView& APixels, int X, int Y, const std::string& AText, uint32_t AColor, bool ABold) {
    const std::u32string Text = Text::DecodeUtf8(AText);
    Text::TPainter Surface(APixels);
    Text::DrawRun(Surface, X, Y + Text::Metrics().Ascent, Text.data(), Text.size(), AColor, ABold);
}

}  // namespace Windows::MenuRender
