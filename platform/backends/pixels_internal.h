// Pixel conversions the display backends share.
#pragma once

#include <cstdint>
#include <optional>

namespace Windows::Backend {

// One 0x00RRGGBB pixel of a window at opacity AAlpha as premultiplied
// 0xAARRGGBB, the form compositors blend: nothing at all (0) where it is the
// colour key.
inline uint32_t Premultiplied(uint32_t AColor, unsigned AAlpha, const std::optional<uint32_t>& AKey) {
    AColor &= 0x00FFFFFF;
    if (AKey && AColor == *AKey) return 0;
    if (AAlpha == 255) return 0xFF000000 | AColor;
    // C * A / 255, rounded.
    auto Scale = [AAlpha](uint32_t C) {
        const uint32_t T = C * AAlpha + 128;
        return (T + (T >> 8)) >> 8;
    };
    return AAlpha << 24 | Scale(AColor >> 16) << 16 | Scale((AColor >> 8) & 0xFF) << 8 | Scale(AColor & 0xFF);
}

}  // namespace Windows::Backend
