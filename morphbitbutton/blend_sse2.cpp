// The blend with SSE2 (16 bytes at a time), the x86-64 baseline. Its functions
// carry the target themselves (the pragma below); the file includes nothing of
// ours but the kernels' declarations and keeps its helpers file-local.
#include "morphbitbutton/blend_simd_internal.h"

#ifdef TOVREN_BLEND_X86

#include <emmintrin.h>

#include <cstdint>

// Every function from here on is compiled for sse2 (the intrinsics headers
// declare theirs for it already).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace MorphBitButton::BlendSimd {

namespace {

// Num / 100, nearest, a half to even (0 <= Num <= 25500): the quotient by
// multiply-high, then up by one when the remainder passes 50, or is 50 with an
// odd quotient, i.e. when remainder + (quotient & 1) > 50.
uint8_t Div100(unsigned ANum) {
    const unsigned Q = (ANum * 41944u) >> 22, R = ANum - Q * 100;
    return static_cast<uint8_t>(Q + (R + (Q & 1) > 50));
}

void TailRow(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    for (int I = 0; I < ACount; ++I) AOut[I] = Div100(AHigh[I] * APercent + ANormal[I] * (100 - APercent));
}

void TailBgrx(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    for (int I = 0; I < APixels; ++I, ANormal += 3, AHigh += 3) {
        uint32_t Px = 0;
        for (int C = 0; C < 3; ++C) Px |= uint32_t(Div100(AHigh[C] * APercent + ANormal[C] * (100 - APercent))) << (8 * C);
        AOut[I] = Px;
    }
}

// 2 (100 - P) and 2 P.
struct TWeights {
    __m128i Normal, High;
    explicit TWeights(unsigned APercent)
        : Normal(_mm_set1_epi16(static_cast<short>(200 - 2 * APercent))),
          High(_mm_set1_epi16(static_cast<short>(2 * APercent))) {}
};

// Num / 100, nearest, a half to even, for 16-bit numerators up to 25500:
// Y = mulhi(2 Num + 100, 41944) is (Num + 50) x 83888 / 2^16, whose top bits
// (from bit 7) are floor((Num + 50) / 100) and whose low 7 bits are zero
// exactly when Num + 50 is a multiple of 100, i.e. Num is a half (83888 / 2^23
// is 1/100 closely enough for that up to 25550). A half rounds to the even
// neighbour, which is that quotient with its lowest bit (bit 7 of Y) cleared;
// Y - 1 borrows through bit 7 exactly on a half, so Y & ((Y - 1) | ~0x80)
// clears it then and only then. The tests check it on every input.
// Takes 2 Num + 100 (the weights come doubled, so that is one addition here).
inline __m128i Div100(__m128i ATwiceNumPlus100) {
    const __m128i Y = _mm_mulhi_epu16(ATwiceNumPlus100, _mm_set1_epi16(static_cast<short>(41944)));
    const __m128i Keep = _mm_or_si128(_mm_sub_epi16(Y, _mm_set1_epi16(1)), _mm_set1_epi16(static_cast<short>(0xFF7F)));
    return _mm_srli_epi16(_mm_and_si128(Y, Keep), 7);
}

inline __m128i Blend16(__m128i ANormal, __m128i AHigh, const TWeights& AW) {
    const __m128i Z = _mm_setzero_si128(), C100 = _mm_set1_epi16(100);
    const __m128i Lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(ANormal, Z), AW.Normal), C100),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(AHigh, Z), AW.High));
    const __m128i Hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(ANormal, Z), AW.Normal), C100),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(AHigh, Z), AW.High));
    return _mm_packus_epi16(Div100(Lo), Div100(Hi));
}

inline __m128i Load(const uint8_t* AAt) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt)); }
inline void Store(void* AAt, __m128i AValue) { _mm_storeu_si128(reinterpret_cast<__m128i*>(AAt), AValue); }

// From this many bytes on, a run's output goes past the caches.
constexpr int StreamBytes = 1 << 20;

// Four 3-byte pixels in bytes 0..11 to four 32-bit pixels with a zero top byte.
inline __m128i Widen4(__m128i AV) {
    const __m128i Px = _mm_setr_epi32(0x00FFFFFF, 0, 0, 0);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(AV, Px), _mm_and_si128(_mm_slli_si128(AV, 1), _mm_slli_si128(Px, 4))),
                        _mm_or_si128(_mm_and_si128(_mm_slli_si128(AV, 2), _mm_slli_si128(Px, 8)),
                                     _mm_and_si128(_mm_slli_si128(AV, 3), _mm_slli_si128(Px, 12))));
}

}  // namespace

void RowSse2(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    if (APercent == 0 || APercent == 100) {
        const uint8_t* From = APercent == 0 ? ANormal : AHigh;
        if (From != AOut && ACount > 0) __builtin_memmove(AOut, From, static_cast<unsigned>(ACount));
        return;
    }
    const TWeights W(APercent);
    int I = 0;
    if (ACount >= StreamBytes) {
        // A run larger than the caches: the bytes up to a 16-byte boundary of
        // the output one by one, then stores that bypass the caches.
        I = static_cast<int>(-reinterpret_cast<uintptr_t>(AOut) & 15);
        TailRow(ANormal, AHigh, AOut, I, APercent);
        for (; I + 32 <= ACount; I += 32) {
            const __m128i A = Blend16(Load(ANormal + I), Load(AHigh + I), W);
            const __m128i B = Blend16(Load(ANormal + I + 16), Load(AHigh + I + 16), W);
            _mm_stream_si128(reinterpret_cast<__m128i*>(AOut + I), A);
            _mm_stream_si128(reinterpret_cast<__m128i*>(AOut + I + 16), B);
        }
        _mm_sfence();
    }
    for (; I + 32 <= ACount; I += 32) {
        const __m128i A = Blend16(Load(ANormal + I), Load(AHigh + I), W);
        const __m128i B = Blend16(Load(ANormal + I + 16), Load(AHigh + I + 16), W);
        Store(AOut + I, A);
        Store(AOut + I + 16, B);
    }
    if (I + 16 <= ACount) {
        Store(AOut + I, Blend16(Load(ANormal + I), Load(AHigh + I), W));
        I += 16;
    }
    TailRow(ANormal + I, AHigh + I, AOut + I, ACount - I, APercent);
}

void RowBgrxSse2(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    const TWeights W(APercent);
    int I = 0;
    // Sixteen pixels a step: 48 bytes blended, then spread to 64.
    for (; I + 16 <= APixels; I += 16) {
        const uint8_t *N = ANormal + I * 3, *H = AHigh + I * 3;
        const __m128i V0 = Blend16(Load(N), Load(H), W);
        const __m128i V1 = Blend16(Load(N + 16), Load(H + 16), W);
        const __m128i V2 = Blend16(Load(N + 32), Load(H + 32), W);
        Store(AOut + I, Widen4(V0));
        Store(AOut + I + 4, Widen4(_mm_or_si128(_mm_srli_si128(V0, 12), _mm_slli_si128(V1, 4))));
        Store(AOut + I + 8, Widen4(_mm_or_si128(_mm_srli_si128(V1, 8), _mm_slli_si128(V2, 8))));
        Store(AOut + I + 12, Widen4(_mm_srli_si128(V2, 4)));
    }
    TailBgrx(ANormal + I * 3, AHigh + I * 3, AOut + I, APixels - I, APercent);
}

}  // namespace MorphBitButton::BlendSimd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
