// The text engine: UTF-8 decoding, '&' prefixes, faces (found by fontconfig,
// pinned to files, or the built-in one), a glyph cache, and text runs.
//
// FreeType starts on first use and ends with the process (a static engine).
// Glyphs are rendered once per (face, size, code point) and kept; drawing a
// text after its first appearance only blends cached coverage masks.
#include "platform/text/text_engine.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text/font_libraries.h"

namespace Windows::Text {

std::u32string DecodeUtf8(const char* AText, size_t ALength) {
    std::u32string Out;
    Out.reserve(ALength);
    const size_t N = ALength;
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

TPrefixedText StripPrefixes(const std::u32string& AText) {
    TPrefixedText P;
    P.Text.reserve(AText.size());
    for (size_t I = 0; I < AText.size(); ++I) {
        if (AText[I] == U'&') {
            if (I + 1 == AText.size()) break;
            ++I;
            if (AText[I] != U'&' && P.Mnemonic < 0) P.Mnemonic = int(P.Text.size());
        }
        P.Text.push_back(AText[I]);
    }
    return P;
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

constexpr int MinPixels = 4, MaxPixels = 256;

int ClampPixels(int64_t APixels) { return int(std::clamp<int64_t>(APixels, MinPixels, MaxPixels)); }

}  // namespace

// A face at one pixel size at a time, with the glyphs it has rendered.
class TFace {
public:
    virtual ~TFace() = default;
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;

    void SetSize(int APixels) {
        if (APixels == FSize) return;
        Resize(APixels);
        FSize = APixels;
    }
    int Ascent() const { return FAscent; }
    int Descent() const { return FDescent; }
    int MaxAdvance() const { return FMaxAdvance; }

    // The largest pixel size whose line box is at most ACell pixels tall.
    virtual int PixelsForCell(int ACell) = 0;

    const TGlyph& Glyph(char32_t ACode) {
        const uint64_t Key = (uint64_t(FSize) << 32) | uint64_t(ACode);
        if (auto It = FGlyphs.find(Key); It != FGlyphs.end()) return It->second;
        // A text full of rare code points at many sizes must not grow the
        // cache for ever; starting over is cheap next to rendering.
        if (FGlyphs.size() >= 8192) FGlyphs.clear();
        TGlyph& G = FGlyphs[Key];
        Render(ACode, G);
        return G;
    }

protected:
    TFace() = default;
    // Sets the metrics for a pixel size; raises SysUtils::Exception when the face has no such size.
    virtual void Resize(int APixels) = 0;
    // A glyph at the current size; one that cannot be rendered stays empty.
    virtual void Render(char32_t ACode, TGlyph& AGlyph) = 0;

    int FAscent = 0, FDescent = 0, FMaxAdvance = 0;

private:
    int FSize = 0;
    std::unordered_map<uint64_t, TGlyph> FGlyphs;
};

namespace {

// A face of a font file, through FreeType.
class TFileFace final : public TFace {
public:
    TFileFace(FT_Face AFace, std::string AFile) : FFace(AFace), FFile(std::move(AFile)) {}
    ~TFileFace() override { FreeType().Done_Face(FFace); }

    const std::string& File() const { return FFile; }

    int PixelsForCell(int ACell) override {
        const int64_t Box = int64_t(FFace->ascender) - FFace->descender;
        int Pixels = ClampPixels(Box > 0 ? (int64_t(ACell) * FFace->units_per_EM + Box / 2) / Box : ACell);
        for (;; --Pixels) {
            SetSize(Pixels);
            if (Pixels == MinPixels || Ascent() + Descent() <= ACell) return Pixels;
        }
    }

private:
    void Resize(int APixels) override {
        if (FT_Error E = FreeType().Set_Pixel_Sizes(FFace, 0, FT_UInt(APixels)))
            throw SysUtils::Exception("Cannot use the font file '" + FFile + "' at " + std::to_string(APixels) +
                                      " pixels: " + FreeTypeReason(E));
        // Hinted size metrics are whole pixels already (ascender rounded up,
        // descender down).
        const FT_Size_Metrics& M = FFace->size->metrics;
        FAscent = int((M.ascender + 63) >> 6);
        FDescent = int((-M.descender + 63) >> 6);
        FMaxAdvance = int((M.max_advance + 63) >> 6);
    }

    void Render(char32_t ACode, TGlyph& G) override {
        const FT_UInt Index = FreeType().Get_Char_Index(FFace, FT_ULong(ACode));
        if (FreeType().Load_Glyph(FFace, Index, FT_LOAD_DEFAULT) != 0) return;
        FT_GlyphSlot Slot = FFace->glyph;
        G.Advance = int((Slot->advance.x + 32) >> 6);
        if (FreeType().Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) != 0 || Slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return;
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
    }

    FT_Face FFace;
    std::string FFile;
};

#include "platform/text/builtin_face_data.inc"

// The face of last resort, compiled in: text shows when fontconfig or FreeType
// is missing, or fontconfig has no face at all. A fixed-width bitmap face at
// 13 pixels, magnified by whole steps for larger sizes; bold is the regular
// face with every pixel doubled to its right. Code points past printable ASCII
// show as an empty box.
class TBuiltinFace final : public TFace {
public:
    explicit TBuiltinFace(bool ABold) : FBold(ABold) {}

    int PixelsForCell(int ACell) override { return ClampPixels(int64_t(CellHeight) * std::max(1, ACell / CellHeight)); }

private:
    static constexpr int CellHeight = BuiltinAscent + BuiltinDescent;

    void Resize(int APixels) override {
        FScale = std::max(1, (2 * APixels + CellHeight) / (2 * CellHeight));  // the nearest whole step
        FAscent = BuiltinAscent * FScale;
        FDescent = BuiltinDescent * FScale;
        FMaxAdvance = BuiltinWidth * FScale;
    }

    void Render(char32_t ACode, TGlyph& G) override {
        unsigned char Rows[CellHeight] = {};
        if (ACode >= BuiltinFirst && ACode <= BuiltinLast) {
            std::copy(std::begin(BuiltinRows[ACode - BuiltinFirst]), std::end(BuiltinRows[ACode - BuiltinFirst]), Rows);
        } else {
            // The box takes the height of a capital and the width of the cell but its gap.
            const unsigned char Side = 0x88, Edge = 0xF8;
            Rows[2] = Rows[BuiltinAscent - 1] = Edge;
            for (int Y = 3; Y < BuiltinAscent - 1; ++Y) Rows[Y] = Side;
        }
        G.Advance = BuiltinWidth * FScale;
        G.Left = 0;
        G.Top = FAscent;
        G.Width = BuiltinWidth * FScale;
        G.Height = CellHeight * FScale;
        if (std::all_of(std::begin(Rows), std::end(Rows), [](unsigned char R) { return R == 0; })) return;
        G.Coverage.assign(size_t(G.Width) * size_t(G.Height), 0);
        for (int Y = 0; Y < G.Height; ++Y) {
            const unsigned Row = Rows[Y / FScale] | (FBold ? Rows[Y / FScale] >> 1 : 0);
            for (int X = 0; X < G.Width; ++X)
                if (Row & (0x80u >> (X / FScale))) G.Coverage[size_t(Y) * size_t(G.Width) + size_t(X)] = 255;
        }
    }

    bool FBold;
    int FScale = 1;
};

class TEngine {
public:
    ~TEngine() {
        FPinned[0].reset();
        FPinned[1].reset();
        FOpened.clear();
        if (FLibrary) FreeType().Done_FreeType(FLibrary);
        if (FConfig) Fontconfig().ConfigDestroy(FConfig);
    }

    std::recursive_mutex Mutex;
    int DefaultPixels = 12;

    // The face of a style for a face name: the pinned file, or the first of
    // these that loads (asked once per name and style): the face fontconfig
    // matches to the name (the one named, or its substitute), any face
    // fontconfig lists, the built-in face. Never throws.
    TFace& Face(const std::string& AName, bool ABold) {
        if (FPinned[ABold]) return *FPinned[ABold];
        TFace*& Found = FFound[ABold][AName];
        if (!Found) Found = Find(AName, ABold);
        return *Found;
    }

    TFace& Builtin(bool ABold) { return FBuiltin[ABold]; }

    void SetFiles(const std::string& AFile, const std::string& ABoldFile) {
        // Both files load before either replaces a face: a bad name leaves the
        // fonts as they were.
        const std::string* Wanted[2] = {&AFile, &ABoldFile};
        std::unique_ptr<TFileFace> Opened[2];
        for (int I = 0; I < 2; ++I)
            if (!Wanted[I]->empty() && !(FPinned[I] && FPinned[I]->File() == *Wanted[I]))
                Opened[I] = Open(*Wanted[I], 0, "the font file '" + *Wanted[I] + "'");
        for (int I = 0; I < 2; ++I) {
            if (Opened[I]) FPinned[I] = std::move(Opened[I]);
            else if (Wanted[I]->empty()) FPinned[I].reset();  // back to fontconfig's choice
        }
    }

private:
    using TFileIndex = std::pair<std::string, int>;

    TFace* Find(const std::string& AName, bool ABold) {
        // Without fontconfig or FreeType (not installed, or they fail to
        // start) the built-in face is all there is.
        try {
            if (TFace* Found = Load(Match(AName, ABold))) return Found;
            for (const TFileIndex& Listed : Listed())
                if (TFace* Found = Load({Listed})) return Found;
        } catch (const std::exception&) {
        }
        return &FBuiltin[ABold];
    }

    // The first of the files that loads and takes the default size; null when none does.
    TFace* Load(const std::vector<TFileIndex>& AFiles) {
        for (const TFileIndex& F : AFiles) {
            std::unique_ptr<TFileFace>& Opened = FOpened[F];
            try {
                if (!Opened) Opened = Open(F.first, F.second, "the font file '" + F.first + "'");
                return Opened.get();
            } catch (const SysUtils::Exception&) {
                // Damaged, or a bitmap face without the size: the next one.
            }
        }
        return nullptr;
    }

    FcConfig* Config() {
        if (!FConfig) FConfig = Fontconfig().InitLoadConfigAndFonts();
        if (!FConfig) throw SysUtils::Exception("Cannot find fonts: fontconfig is not configured");
        return FConfig;
    }

    static std::vector<TFileIndex> FileOf(FcPattern* AFont) {
        const TFontconfig& Fc = Fontconfig();
        FcChar8* File = nullptr;
        if (Fc.PatternGetString(AFont, FC_FILE, 0, &File) != FcResultMatch || !File) return {};
        int Index = 0;
        if (Fc.PatternGetInteger(AFont, FC_INDEX, 0, &Index) != FcResultMatch) Index = 0;
        return {{reinterpret_cast<const char*>(File), Index}};
    }

    // Fontconfig's best match for a name and style: a substitute when the
    // face named is not there, none when it has no fonts at all.
    std::vector<TFileIndex> Match(const std::string& AName, bool ABold) {
        const TFontconfig& Fc = Fontconfig();
        FcConfig* C = Config();
        std::vector<TFileIndex> Found;
        if (FcPattern* Pattern = Fc.PatternCreate()) {
            Fc.PatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(AName.c_str()));
            if (ABold) Fc.PatternAddInteger(Pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
            Fc.ConfigSubstitute(C, Pattern, FcMatchPattern);
            Fc.DefaultSubstitute(Pattern);
            FcResult Result;
            if (FcPattern* Match = Fc.FontMatch(C, Pattern, &Result)) {
                Found = FileOf(Match);
                Fc.PatternDestroy(Match);
            }
            Fc.PatternDestroy(Pattern);
        }
        return Found;
    }

    // Every face fontconfig knows, for when its match will not load.
    std::vector<TFileIndex> Listed() {
        const TFontconfig& Fc = Fontconfig();
        FcConfig* C = Config();
        std::vector<TFileIndex> Files;
        FcPattern* Pattern = Fc.PatternCreate();
        FcObjectSet* Objects = Fc.ObjectSetCreate();
        if (Pattern && Objects && Fc.ObjectSetAdd(Objects, FC_FILE) && Fc.ObjectSetAdd(Objects, FC_INDEX)) {
            if (FcFontSet* Set = Fc.FontList(C, Pattern, Objects)) {
                for (int I = 0; I < Set->nfont; ++I)
                    for (TFileIndex& F : FileOf(Set->fonts[I])) Files.push_back(std::move(F));
                Fc.FontSetDestroy(Set);
            }
        }
        if (Objects) Fc.ObjectSetDestroy(Objects);
        if (Pattern) Fc.PatternDestroy(Pattern);
        return Files;
    }

    std::unique_ptr<TFileFace> Open(const std::string& AFile, int AIndex, const std::string& AWhat) {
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
        auto Result = std::make_unique<TFileFace>(Face, AFile);
        Result->SetSize(DefaultPixels);  // a bitmap-only face fails here, not in the middle of a draw
        return Result;
    }

    FT_Library FLibrary = nullptr;
    FcConfig* FConfig = nullptr;
    std::unique_ptr<TFileFace> FPinned[2];                   // regular, bold
    std::map<TFileIndex, std::unique_ptr<TFileFace>> FOpened;  // by file and index
    std::unordered_map<std::string, TFace*> FFound[2];        // by face name, per style
    TBuiltinFace FBuiltin[2]{TBuiltinFace(false), TBuiltinFace(true)};
};

TEngine& Engine() {
    static TEngine Instance;
    return Instance;
}

}  // namespace

void SetFontFiles(const std::string& ARegularFile, const std::string& ABoldFile) {
    std::lock_guard Lock(Engine().Mutex);
    Engine().SetFiles(ARegularFile, ABoldFile);
}

int DefaultPixelSize() {
    std::lock_guard Lock(Engine().Mutex);
    return Engine().DefaultPixels;
}

void SetDefaultPixelSize(int APixels) {
    std::lock_guard Lock(Engine().Mutex);
    Engine().DefaultPixels = ClampPixels(APixels);
}

TResolvedFont::TResolvedFont(const TFontRequest& AFont) : FLock(Engine().Mutex) {
    TEngine& E = Engine();
    const std::string Name = AFont.Face.empty() ? DefaultFace : AFont.Face;
    const auto Resolve = [&](TFace& ARegular, TFace& ABold) {
        const int Pixels = AFont.Height < 0    ? ClampPixels(-int64_t(AFont.Height))
                           : AFont.Height == 0 ? E.DefaultPixels
                                               : ARegular.PixelsForCell(AFont.Height);
        ARegular.SetSize(Pixels);
        FMetrics.Ascent = ARegular.Ascent();
        FMetrics.Descent = ARegular.Descent();
        FFace = AFont.Bold ? &ABold : &ARegular;
        FFace->SetSize(Pixels);
        FMetrics.Em = Pixels;
        FMetrics.MaxWidth = FFace->MaxAdvance();
        FMetrics.AverageWidth = FFace->Glyph(U'x').Advance;
    };
    try {
        Resolve(E.Face(Name, false), E.Face(Name, AFont.Bold));
    } catch (const SysUtils::Exception&) {
        // A face found at one size may have no other (a bitmap face): this
        // font draws in the built-in face rather than not at all.
        Resolve(E.Builtin(false), E.Builtin(AFont.Bold));
    }
}

TResolvedFont::~TResolvedFont() = default;

int64_t TResolvedFont::Width(const char32_t* AText, size_t ALength) {
    int64_t Width = 0;
    for (size_t I = 0; I < ALength; ++I) Width += FFace->Glyph(AText[I]).Advance;
    return Width;
}

void TResolvedFont::Draw(TPainter& APainter, int64_t X, int64_t ABaseline, const char32_t* AText, size_t ALength,
                         COLORREF AColor) {
    const auto Fits = [](int64_t V) { return V >= INT32_MIN && V <= INT32_MAX; };
    for (size_t I = 0; I < ALength; ++I) {
        const TGlyph& G = FFace->Glyph(AText[I]);
        const int64_t Left = X + G.Left, Top = ABaseline - G.Top;
        // A glyph whose place no int can name is off every surface.
        if (!G.Coverage.empty() && Fits(Left) && Fits(Top))
            APainter.Mask(int(Left), int(Top), G.Coverage.data(), G.Width, G.Height, G.Width, AColor);
        X += G.Advance;
    }
}

}  // namespace Windows::Text
