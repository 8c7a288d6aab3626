// The blend with AVX-512BW (64 bytes at a time, masked loads and stores for
// the rest of a row). Its functions are compiled for AVX-512BW (the pragma
// below) and run only on CPUs and systems that have it (Blend.cpp checks); the
// file includes nothing of ours but the kernels' declarations and keeps its
// helpers file-local, so no AVX-512 code stands in for code run elsewhere.
#include "morphbitbutton/blend_simd_internal.h"

#ifdef TOVREN_BLEND_X86

#include <immintrin.h>

#include <cstdint>

// Every function from here on is compiled for avx512bw (the intrinsics headers
// declare theirs for it already).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512bw")
#endif

namespace MorphBitButton::BlendSimd {

namespace {

// Num / 100, nearest, a half to even, for 16-bit numerators up to 25500:
// Y = mulhi(2 Num + 100, 41944) is (Num + 50) x 83888 / 2^16, whose top bits
// (from bit 7) are floor((Num + 50) / 100) and whose low 7 bits are zero
// exactly when Num + 50 is a multiple of 100, i.e. Num is a half (83888 / 2^23
// is 1/100 closely enough for that up to 25550). A half rounds to the even
// neighbour, which is that quotient with its lowest bit (bit 7 of Y) cleared;
// Y - 1 borrows through bit 7 exactly on a half, so Y & ((Y - 1) | ~0x80)
// clears it then and only then. The tests check it on every input.
inline __m512i Div100(__m512i ANum) {
    const __m512i Y = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(ANum, ANum), _mm512_set1_epi16(100)),
                                         _mm512_set1_epi16(static_cast<short>(41944)));
    // Y & ((Y - 1) | 0xFF7F) in one instruction (truth table A & (B | C)).
    const __m512i Kept = _mm512_ternarylogic_epi32(Y, _mm512_sub_epi16(Y, _mm512_set1_epi16(1)),
                                                   _mm512_set1_epi16(static_cast<short>(0xFF7F)), 0xE0);
    return _mm512_srli_epi16(Kept, 7);
}

// Normal and high bytes interleaved, times the byte pair (100 - P, P): the
// numerators in one multiply-add (at most 25500, no saturation). Unpacking and
// packing both work within 128-bit lanes, so the bytes come back in order.
inline __m512i Blend64(__m512i ANormal, __m512i AHigh, __m512i AWeights) {
    const __m512i Lo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(ANormal, AHigh), AWeights);
    const __m512i Hi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(ANormal, AHigh), AWeights);
    return _mm512_packus_epi16(Div100(Lo), Div100(Hi));
}

// The first ACount (< 64) bits.
inline __mmask64 FirstBits(int ACount) { return (uint64_t(1) << ACount) - 1; }

// Sixteen 3-byte pixels (the first APixels of them; those after read as zero,
// their bytes not read) as 32-bit pixels with a zero top byte: dwords 3k..3k+2
// to 128-bit lane k, then bytes 0..11 of each lane spread to four pixels.
inline __m512i LoadWiden16(const uint8_t* AAt, int APixels) {
    const __mmask64 Bytes = APixels >= 16 ? FirstBits(48) : FirstBits(APixels * 3);
    const __m512i V = _mm512_maskz_loadu_epi8(Bytes, AAt);
    const __m512i Lanes = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    // Byte indices 0, 1, 2, none, 3, 4, 5, none, ... in every lane (none: 0xFF, gives zero).
    const __m512i Spread = _mm512_set4_epi32(int(0xFF0B0A09), int(0xFF080706), int(0xFF050403), int(0xFF020100));
    return _mm512_shuffle_epi8(_mm512_maskz_permutexvar_epi32(0xFFFF, Lanes, V), Spread);
}

inline __m512i Load(const uint8_t* AAt) { return _mm512_loadu_si512(AAt); }

// From this many bytes on, a run's output goes past the caches.
constexpr int StreamBytes = 1 << 20;

}  // namespace

void RowAvx512(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    if (APercent == 0 || APercent == 100) {
        const uint8_t* From = APercent == 0 ? ANormal : AHigh;
        if (From != AOut && ACount > 0) __builtin_memmove(AOut, From, static_cast<unsigned>(ACount));
        return;
    }
    const __m512i W = _mm512_set1_epi16(static_cast<short>((100 - APercent) | (APercent << 8)));
    int I = 0;
    if (ACount >= StreamBytes) {
        // A run larger than the caches: the bytes up to a 64-byte boundary of
        // the output through masks, then stores that bypass the caches.
        const int Head = static_cast<int>(-reinterpret_cast<uintptr_t>(AOut) & 63);
        if (Head > 0) {
            const __mmask64 M = FirstBits(Head);
            _mm512_mask_storeu_epi8(
                AOut, M, Blend64(_mm512_maskz_loadu_epi8(M, ANormal), _mm512_maskz_loadu_epi8(M, AHigh), W));
        }
        for (I = Head; I + 128 <= ACount; I += 128) {
            const __m512i A = Blend64(Load(ANormal + I), Load(AHigh + I), W);
            const __m512i B = Blend64(Load(ANormal + I + 64), Load(AHigh + I + 64), W);
            _mm512_stream_si512(reinterpret_cast<__m512i*>(AOut + I), A);
            _mm512_stream_si512(reinterpret_cast<__m512i*>(AOut + I + 64), B);
        }
        _mm_sfence();
    }
    for (; I + 128 <= ACount; I += 128) {
        const __m512i A = Blend64(Load(ANormal + I), Load(AHigh + I), W);
        const __m512i B = Blend64(Load(ANormal + I + 64), Load(AHigh + I + 64), W);
        _mm512_storeu_si512(AOut + I, A);
        _mm512_storeu_si512(AOut + I + 64, B);
    }
    if (I + 64 <= ACount) {
        _mm512_storeu_si512(AOut + I, Blend64(Load(ANormal + I), Load(AHigh + I), W));
        I += 64;
    }
    if (I < ACount) {
        // The rest through masks: bytes past the row are neither read nor written.
        const __mmask64 M = FirstBits(ACount - I);
        const __m512i V = Blend64(_mm512_maskz_loadu_epi8(M, ANormal + I), _mm512_maskz_loadu_epi8(M, AHigh + I), W);
        _mm512_mask_storeu_epi8(AOut + I, M, V);
    }
}

void RowBgrxAvx512(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    const __m512i W = _mm512_set1_epi16(static_cast<short>((100 - APercent) | (APercent << 8)));
    // Widened first: the zero top bytes blend to zero.
    for (int I = 0; I < APixels; I += 16) {
        const int Left = APixels - I;
        const __m512i V = Blend64(LoadWiden16(ANormal + I * 3, Left), LoadWiden16(AHigh + I * 3, Left), W);
        if (Left >= 16)
            _mm512_storeu_si512(AOut + I, V);
        else
            _mm512_mask_storeu_epi32(AOut + I, static_cast<__mmask16>((1u << Left) - 1), V);
    }
}

}  // namespace MorphBitButton::BlendSimd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
