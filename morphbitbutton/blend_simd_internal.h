// The vector kernels of the blend, each in its own file compiled for its
// instruction set (blend_sse2.cpp, blend_avx2.cpp, blend_avx512.cpp). Only
// <cstdint> here: those files include nothing else of ours, so that no inline
// function compiled for a newer instruction set can stand in for the copy
// other files use.
#pragma once

#include <cstdint>

namespace MorphBitButton::BlendSimd {

#if defined(__x86_64__) || defined(__i386__)
#define TOVREN_BLEND_X86 1

void RowSse2(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent);
void RowBgrxSse2(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent);
void RowAvx2(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent);
void RowBgrxAvx2(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent);
void RowAvx512(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent);
void RowBgrxAvx512(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent);
#endif

}  // namespace MorphBitButton::BlendSimd
