// TFont: what form files say about a font, and the platform font it stands for.
#include <cmath>

#include "classlib/Graphics.h"

namespace Graphics {

// AppendTo-style lookups aside, these strings are the set element names that the Style property
// below is given to work with.
const Classes::TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};

namespace {
struct TCharsetName {
    int Value;
    const char* Name;
};
constexpr TCharsetName CharsetNames[] = {
    {0, "ANSI_CHARSET"},        {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},    {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"},    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},    {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},    {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},  {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},      {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};
}  // namespace

// The table is searched in order and the first match wins. A value without an entry, such as 3,
// returns false and leaves AIdent as it was.
bool CharsetToIdent(int64_t ACharset, std::string& AIdent) {
    for (const TCharsetName& N : CharsetNames)
        if (N.Value == ACharset) {
            AIdent = N.Name;
            return true;
        }
    return false;
}

// The reverse lookup ignores case, so "ansi_charset" gives 0. ACharset is written only on a match.
bool IdentToCharset(const std::string& AIdent, int64_t& ACharset) {
    for (const TCharsetName& N : CharsetNames)
        if (SysUtils::SameText(N.Name, AIdent)) {
            ACharset = N.Value;
            return true;
        }
    return false;
}

// No default clauses: form files always carry every part of a font.
TOVREN_IMPLEMENT_CLASS(TFont, [](Classes::TPropertyTable<TFont>& P) {
    P.Integer("Charset", &TFont::Charset, &TFont::SetCharset).Range(0, 255).Idents(CharsetToIdent, IdentToCharset);
    ColorProperty(P, "Color", &TFont::Color, &TFont::SetColor);
    P.Integer("Height", &TFont::Height, &TFont::SetHeight);
    P.String("Name", &TFont::Name, &TFont::SetName);
    P.Set("Style", &TFont::Style, &TFont::SetStyle, FontStyleInfo);
})

TFont::~TFont() {
    if (FHandle != 0) Windows::DeleteObject(FHandle);
}

// Fields are copied directly and not through the setters, so the font is rebuilt and OnChange
// raised once, not once per property. The handle itself is not copied: each font deletes its own
// in the destructor, and a shared one would be deleted twice.
void TFont::Assign(Classes::TPersistent* ASource) {
    if (auto* Source = dynamic_cast<TFont*>(ASource)) {
        if (Source == this) return;
        FCharset = Source->FCharset;
        FColor = Source->FColor;
        FHeight = Source->FHeight;
        FName = Source->FName;
        FStyle = Source->FStyle;
        ReplaceHandle();
        return;
    }
    TGraphicsObject::Assign(ASource);
}

// As TBrush's: the old handle outlives OnChange, so that a canvas holding it
// selected can swap in the new one before it goes.
void TFont::ReplaceHandle() {
    const Windows::HFONT Old = FHandle;
    // Cleared before Changed, so that a call to Handle from a change handler builds a font from
    // the new fields and does not return the old one.
    FHandle = 0;
    Changed();
    if (Old != 0) Windows::DeleteObject(Old);
}

// Built on first use and kept until a property that shapes the font changes. The font still owns
// the result, so callers must neither delete it nor hold it across such a change.
Windows::HFONT TFont::Handle() {
    if (FHandle == 0) {
        Windows::LOGFONTA F{};
        F.lfHeight = FHeight;
        F.lfWeight = FStyle.Contains(fsBold) ? Windows::FW_BOLD : Windows::FW_NORMAL;
        F.lfItalic = FStyle.Contains(fsItalic);
        F.lfUnderline = FStyle.Contains(fsUnderline);
        F.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        F.lfCharSet = FCharset;
        // copy adds no terminator; the zeroed structure supplies it. One place is held back for
        // it, so with a LF_FACESIZE of 32 a longer name is cut to 31 characters.
        FName.copy(F.lfFaceName, Windows::LF_FACESIZE - 1);
        FHandle = Windows::CreateFontIndirectA(&F);
    }
    return FHandle;
}

void TFont::SetCharset(TFontCharset AValue) {
    if (FCharset == AValue) return;
    FCharset = AValue;
    ReplaceHandle();
}

// LOGFONTA has no colour, so the existing handle stays valid and only the change is announced.
void TFont::SetColor(TColor AValue) {
    if (FColor == AValue) return;
    FColor = AValue;
    Changed();
}

void TFont::SetHeight(int AValue) {
    if (FHeight == AValue) return;
    FHeight = AValue;
    ReplaceHandle();
}

// Converts pixels at 96 per inch to points at 72 per inch. A negative height gives a positive
// size: -13 gives 9.75, rounded to 10. A positive height gives a negative size: 16 gives -12.
int TFont::Size() const { return static_cast<int>(std::lround(-FHeight * 72.0 / 96.0)); }

// Size 10 gives 13.33, so the height becomes -13. Going through SetHeight means that a size
// rounding to the current height changes nothing.
void TFont::SetSize(int AValue) { SetHeight(-static_cast<int>(std::lround(AValue * 96.0 / 72.0))); }

void TFont::SetName(const std::string& AValue) {
    if (FName == AValue) return;
    FName = AValue;
    ReplaceHandle();
}

void TFont::SetStyle(TFontStyles AValue) {
    if (FStyle == AValue) return;
    FStyle = AValue;
    ReplaceHandle();
}

}  // namespace Graphics
