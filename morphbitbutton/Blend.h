// The button's cross-fade, byte by byte: (high x P + normal x (100 - P)) / 100
// rounded to the nearest integer, an exact half to the even neighbour, for P
// from 0 to 100. The row routines run the fastest kernel this CPU has (chosen
// once, on first use); all kernels give the same bytes.
#pragma once

#include <cstdint>

#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace MorphBitButton {

// ANum / 100 rounded to the nearest integer, an exact half to the even
// neighbour, for 0 <= ANum <= 25500. The quotient is a 16-bit multiply-high
// (41944 / 2^22 is 1/100 closely enough over that range), so a loop of it
// vectorises.
inline constexpr uint16_t RoundDiv100(uint16_t ANum) {
    // A 16 x 16 -> high 16 multiply, then a shift: one vector instruction each.
    const uint16_t Q = static_cast<uint16_t>(static_cast<uint16_t>((uint32_t(ANum) * uint32_t(41944)) >> 16) >> 6);
    const uint16_t R = static_cast<uint16_t>(ANum - Q * 100);
    return static_cast<uint16_t>(Q + (R > 50) + ((R == 50) & Q & 1));
}

// One byte of the cross-fade: (AHigh * APercent + ANormal * (100 - APercent)) / 100,
// rounded as RoundDiv100 does.
inline constexpr uint8_t BlendByte(unsigned ANormal, unsigned AHigh, unsigned APercent) {
    return static_cast<uint8_t>(RoundDiv100(static_cast<uint16_t>(AHigh * APercent + ANormal * (100 - APercent))));
}

// Blends ACount bytes of two rows into AOut. The rule is per byte, so the rows
// may hold pixels of any layout. AOut may be one of the inputs.
void BlendRow(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent);

// Blends APixels 24-bit pixels (blue, green, red bytes) of two rows into 32-bit
// pixels 0x00RRGGBB: the blend and the widening in one pass.
void BlendRowBgrx(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent);

// The instruction sets there are kernels for.
enum class TBlendKernel : uint8_t { Scalar, Sse2, Avx2, Avx512 };

struct TBlendKernels {
    TBlendKernel Kernel;
    const char* Name;  // "scalar", "sse2", "avx2", "avx512": the values of TOVREN_SIMD
    void (*Row)(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent);
    void (*RowBgrx)(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent);
};

// AKernel's routines, or null when this CPU cannot run them.
const TBlendKernels* BlendKernels(TBlendKernel AKernel);

// The routines BlendRow and BlendRowBgrx run: the fastest this CPU has, or the
// one the environment variable TOVREN_SIMD names (scalar, sse2, avx2, avx512).
const TBlendKernels& ActiveBlendKernels();

}  // namespace MorphBitButton

TOVREN_PUBLIC_END
