/*
 * Binds the text engine to FreeType and fontconfig at run time: the headers supply only the types,
 * and the code comes from shared libraries opened by soname. The first call of either accessor
 * opens its library, looks up every function its table holds and keeps the filled table in a
 * function-local static. Later calls only return a reference to it. An exception on the way leaves
 * no half-filled table behind, because the static is set only once the lambda returns.
 */
#include "platform/text/font_libraries.h"

#include <dlfcn.h>

#include <string>

#include "platform/exceptions.h"

namespace Windows::Text {
namespace {

// A library of the system's, by soname; kept loaded for the process's life.
class TLibrary {
public:
    explicit TLibrary(const char* ASoname) : FSoname(ASoname) {
        FHandle = dlopen(ASoname, RTLD_NOW | RTLD_LOCAL);
        if (!FHandle) {
            // dlerror clears its message as it returns it, so it is called once and the result
            // kept for both the test and the text.
            const char* Why = dlerror();
            throw SysUtils::Exception(std::string("Cannot draw text: ") + ASoname + " cannot be loaded (" +
                                      (Why ? Why : "no reason given") + ")");
        }
    }

    // F is deduced from the table member, so the cast gives the pointer the signature the header
    // declares. The compiler cannot check AName against that member: a mismatched pair compiles
    // and goes wrong only when called.
    template <typename F>
    void Get(F& AFunction, const char* AName) const {
        void* Address = dlsym(FHandle, AName);
        if (!Address)
            throw SysUtils::Exception(std::string("Cannot draw text: ") + FSoname + " has no function " + AName);
        AFunction = reinterpret_cast<F>(Address);
    }

private:
    // Not copied, so the string must outlive the object; the accessors pass literals.
    const char* FSoname;
    void* FHandle = nullptr;
};

}  // namespace

const TFreeType& FreeType() {
    // A failure leaves the static unset: the next call tries again and says why again.
    static const TFreeType Functions = [] {
        // Library goes out of scope when the lambda returns, but TLibrary has no destructor that
        // calls dlclose, so the addresses copied into F stay valid.
        const TLibrary Library("libfreetype.so.6");
        TFreeType F{};
        Library.Get(F.Init_FreeType, "FT_Init_FreeType");
        Library.Get(F.Done_FreeType, "FT_Done_FreeType");
        Library.Get(F.New_Face, "FT_New_Face");
        Library.Get(F.Done_Face, "FT_Done_Face");
        Library.Get(F.Set_Pixel_Sizes, "FT_Set_Pixel_Sizes");
        Library.Get(F.Get_Char_Index, "FT_Get_Char_Index");
        Library.Get(F.Load_Glyph, "FT_Load_Glyph");
        Library.Get(F.Render_Glyph, "FT_Render_Glyph");
        return F;
    }();
    return Functions;
}

const TFontconfig& Fontconfig() {
    // A separate static from FreeType's: either library can fail to load while the other's table
    // stays usable.
    static const TFontconfig Functions = [] {
        const TLibrary Library("libfontconfig.so.1");
        TFontconfig F{};
        Library.Get(F.InitLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
        Library.Get(F.ConfigDestroy, "FcConfigDestroy");
        Library.Get(F.PatternCreate, "FcPatternCreate");
        Library.Get(F.PatternAddString, "FcPatternAddString");
        Library.Get(F.PatternAddInteger, "FcPatternAddInteger");
        Library.Get(F.ConfigSubstitute, "FcConfigSubstitute");
        Library.Get(F.DefaultSubstitute, "FcDefaultSubstitute");
        Library.Get(F.FontMatch, "FcFontMatch");
        Library.Get(F.PatternGetString, "FcPatternGetString");
        Library.Get(F.PatternGetInteger, "FcPatternGetInteger");
        Library.Get(F.PatternDestroy, "FcPatternDestroy");
        Library.Get(F.ObjectSetCreate, "FcObjectSetCreate");
        Library.Get(F.ObjectSetAdd, "FcObjectSetAdd");
        Library.Get(F.ObjectSetDestroy, "FcObjectSetDestroy");
        Library.Get(F.FontList, "FcFontList");
        Library.Get(F.FontSetDestroy, "FcFontSetDestroy");
        return F;
    }();
    return Functions;
}

}  // namespace Windows::Text
