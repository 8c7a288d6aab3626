// Feeds arbitrary bytes to TBitmap::LoadFromStream: the loader must either make
// a bitmap or raise EInvalidGraphic, never read or write outside its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "classlib/Classes.h"
#include "classlib/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    Classes::TCustomMemoryStream Stream(AData, static_cast<int64_t>(ASize));
    Graphics::TBitmap Bitmap;
    try {
        Bitmap.LoadFromStream(&Stream);
    } catch (const Graphics::EInvalidGraphic&) {
        return 0;
    } catch (const Graphics::EInvalidGraphicOperation&) {
        // The platform may refuse a size the file is allowed to have.
        return 0;
    }
    // What was read must save and read back to the same bytes.
    Classes::TMemoryStream Saved;
    Bitmap.SaveToStream(&Saved);
    if (!Bitmap.Empty()) {
        Bitmap.Canvas()->Pixels(0, 0);
        Saved.SetPosition(0);
        Graphics::TBitmap Again;
        Again.LoadFromStream(&Saved);
        Classes::TMemoryStream Resaved;
        Again.SaveToStream(&Resaved);
        if (Resaved.Size() != Saved.Size() ||
            !std::equal(Resaved.Bytes().begin(), Resaved.Bytes().begin() + Resaved.Size(), Saved.Bytes().begin()))
            __builtin_trap();
    }
    return 0;
}
