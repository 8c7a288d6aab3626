// Inside the Graphics unit: bitmap files and the headers handed to the platform.
#pragma once

#include <cstdint>
#include <vector>

#include "Graphics.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Graphics::BitmapFile {

// A BITMAPINFO with room for the largest colour table (or the three masks).
struct TInfoBuffer {
    Windows::BITMAPINFOHEADER Header;
    Windows::RGBQUAD Colors[256];
    const Windows::BITMAPINFO* Info() const { return reinterpret_cast<const Windows::BITMAPINFO*>(this); }
};

// The header the platform gets for a format: bottom-up, masks after the header
// for BI_BITFIELDS, the colour table (biClrUsed = its length) otherwise.
void MakeInfo(const TDIBFormat& AFormat, TInfoBuffer& AInfo);

// Reads a bitmap at the stream's position: a whole file (AFileHeader) or, as
// bitmap resources hold it, the same without the 14-byte file header. The rows
// come back bottom-up in the file's own layout. Raises EInvalidGraphic naming
// the fault; never reads past what the stream holds.
void Read(Classes::TStream* AStream, bool AFileHeader, TDIBFormat& AFormat, std::vector<uint8_t>& ABits);

// Writes a standard file: file header, 40-byte header, masks or colour table, rows bottom-up.
void Write(Classes::TStream* AStream, const TDIBFormat& AFormat, const uint8_t* ABits);

}  // namespace Graphics::BitmapFile

TOVREN_PUBLIC_END
