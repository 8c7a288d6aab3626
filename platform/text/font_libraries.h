// FreeType and fontconfig, loaded when text is first measured or drawn: a
// program whose windows show no text (skinned forms) never loads them, nor
// what they pull in (libpng, zlib, brotli, expat), so it starts with fewer
// libraries to map and relocate. The headers are those of the system's -dev
// packages; the functions come from the libraries' stable sonames. Only the
// text engine includes this: those headers stay inside the platform library.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace Windows::Text {

struct TFreeType {
    decltype(&::FT_Init_FreeType) Init_FreeType;
    decltype(&::FT_Done_FreeType) Done_FreeType;
    decltype(&::FT_New_Face) New_Face;
    decltype(&::FT_Done_Face) Done_Face;
    decltype(&::FT_Set_Pixel_Sizes) Set_Pixel_Sizes;
    decltype(&::FT_Get_Char_Index) Get_Char_Index;
    decltype(&::FT_Load_Glyph) Load_Glyph;
    decltype(&::FT_Render_Glyph) Render_Glyph;
};

struct TFontconfig {
    decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts;
    decltype(&::FcConfigDestroy) ConfigDestroy;
    decltype(&::FcPatternCreate) PatternCreate;
    decltype(&::FcPatternAddString) PatternAddString;
    decltype(&::FcPatternAddInteger) PatternAddInteger;
    decltype(&::FcConfigSubstitute) ConfigSubstitute;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute;
    decltype(&::FcFontMatch) FontMatch;
    decltype(&::FcPatternGetString) PatternGetString;
    decltype(&::FcPatternGetInteger) PatternGetInteger;
    decltype(&::FcPatternDestroy) PatternDestroy;
    decltype(&::FcObjectSetCreate) ObjectSetCreate;
    decltype(&::FcObjectSetAdd) ObjectSetAdd;
    decltype(&::FcObjectSetDestroy) ObjectSetDestroy;
    decltype(&::FcFontList) FontList;
    decltype(&::FcFontSetDestroy) FontSetDestroy;
};

// Loaded on the first call (any thread; once). Raise SysUtils::Exception
// naming the library and why when it cannot be loaded or lacks a function.
const TFreeType& FreeType();
const TFontconfig& Fontconfig();

}  // namespace Windows::Text
