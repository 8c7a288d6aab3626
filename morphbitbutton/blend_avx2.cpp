// The blend with AVX2 (32 bytes at a time). Its functions are compiled for
// AVX2 (the pragma below) and run only on CPUs that have it (Blend.cpp
// checks); the file includes nothing of ours but the kernels' declarations and
// keeps its helpers file-local, so no AVX2 code stands in for code run elsewhere.
#include "morphbitbutton/blend_simd_internal.h"

#ifdef TOVREN_BLEND_X86

#include <immintrin.h>

#include <cstdint>

// Every function from here on is compiled for avx2 (the intrinsics headers
// declare theirs for it already).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace MorphBitButton::BlendSimd {

namespace {

// Num / 100, nearest, a half to even (0 <= Num <= 25500): the quotient by
// multiply-high, then up by one when remainder + (quotient & 1) > 50.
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

// Num / 100, nearest, a half to even, for 16-bit numerators up to 25500:
// Y = mulhi(2 Num + 100, 41944) is (Num + 50) x 83888 / 2^16, whose top bits
// (from bit 7) are floor((Num + 50) / 100) and whose low 7 bits are zero
// exactly when Num + 50 is a multiple of 100, i.e. Num is a half (83888 / 2^23
// is 1/100 closely enough for that up to 25550). A half rounds to the even
// neighbour, which is that quotient with its lowest bit (bit 7 of Y) cleared;
// Y - 1 borrows through bit 7 exactly on a half, so Y & ((Y - 1) | ~0x80)
// clears it then and only then. The tests check it on every input.
inline __m256i Div100(__m256i ANum) {
    const __m256i Y = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(ANum, ANum), _mm256_set1_epi16(100)),
                                         _mm256_set1_epi16(static_cast<short>(41944)));
    const __m256i Keep =
        _mm256_or_si256(_mm256_sub_epi16(Y, _mm256_set1_epi16(1)), _mm256_set1_epi16(static_cast<short>(0xFF7F)));
    return _mm256_srli_epi16(_mm256_and_si256(Y, Keep), 7);
}

inline __m128i Div100(__m128i ANum) {
    const __m128i Y = _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(ANum, ANum), _mm_set1_epi16(100)),
                                      _mm_set1_epi16(static_cast<short>(41944)));
    const __m128i Keep = _mm_or_si128(_mm_sub_epi16(Y, _mm_set1_epi16(1)), _mm_set1_epi16(static_cast<short>(0xFF7F)));
    return _mm_srli_epi16(_mm_and_si128(Y, Keep), 7);
}

// The numerators come from one multiply-add of bytes: normal and high bytes
// interleaved, times the byte pair (100 - P, P) (at most 25500, no saturation).
// Unpacking and packing both work within 128-bit lanes, so the bytes come back
// in their order.
inline __m256i Blend32(__m256i ANormal, __m256i AHigh, __m256i AWeights) {
    const __m256i Lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(ANormal, AHigh), AWeights);
    const __m256i Hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(ANormal, AHigh), AWeights);
    return _mm256_packus_epi16(Div100(Lo), Div100(Hi));
}

inline __m128i Blend16(__m128i ANormal, __m128i AHigh, __m128i AWeights) {
    const __m128i Lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(ANormal, AHigh), AWeights);
    const __m128i Hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(ANormal, AHigh), AWeights);
    return _mm_packus_epi16(Div100(Lo), Div100(Hi));
}

inline short WeightPair(unsigned APercent) { return static_cast<short>((100 - APercent) | (APercent << 8)); }

inline __m256i Load(const uint8_t* AAt) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AAt)); }
inline __m128i Load16(const uint8_t* AAt) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt)); }

// From this many bytes on, a run's output goes past the caches.
constexpr int StreamBytes = 1 << 20;

// Eight 3-byte pixels (24 bytes, no more read) as 32-bit pixels with a zero
// top byte: pixels 0..3 from bytes 0..11 of the low lane, 4..7 from bytes
// 4..15 of the high lane (loaded from byte 8).
inline __m256i LoadWiden8(const uint8_t* AAt) {
    const __m256i V = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(AAt)), Load16(AAt + 8), 1);
    const __m256i Spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(V, Spread);
}

// Eight 3-byte pixels starting at byte AFrom (0 or 8) of a vector, as 32-bit
// pixels with a zero top byte: pixels 0..3 from bytes AFrom..AFrom+11 moved
// into the low lane, 4..7 from the next 12 bytes into the high lane.
inline __m256i SpreadEight(__m256i AV, int AFrom) {
    const __m256i Dwords = AFrom == 0 ? _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6) : _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7);
    const __m256i Spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(AV, Dwords), Spread);
}

}  // namespace

void RowAvx2(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    if (APercent == 0 || APercent == 100) {
        const uint8_t* From = APercent == 0 ? ANormal : AHigh;
        if (From != AOut && ACount > 0) __builtin_memmove(AOut, From, static_cast<unsigned>(ACount));
        return;
    }
    const __m256i W = _mm256_set1_epi16(WeightPair(APercent));
    if (ACount < 32) {
        if (ACount >= 16) {
            // Two 16-byte steps that may overlap, both read before either is written.
            const __m128i W16 = _mm256_castsi256_si128(W);
            const __m128i First = Blend16(Load16(ANormal), Load16(AHigh), W16);
            const __m128i Last = Blend16(Load16(ANormal + ACount - 16), Load16(AHigh + ACount - 16), W16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut), First);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + ACount - 16), Last);
        } else {
            TailRow(ANormal, AHigh, AOut, ACount, APercent);
        }
        return;
    }
    // The last 32 bytes are blended first and stored last: whatever the
    // steps before leave over is covered by them (written twice, the same
    // bytes), and reading them first keeps an output over an input right.
    const __m256i Last = Blend32(Load(ANormal + ACount - 32), Load(AHigh + ACount - 32), W);
    int I = 0;
    if (ACount >= StreamBytes) {
        // A run larger than the caches: the bytes up to a 32-byte boundary of
        // the output one by one, then stores that bypass the caches.
        I = static_cast<int>(-reinterpret_cast<uintptr_t>(AOut) & 31);
        TailRow(ANormal, AHigh, AOut, I, APercent);
        for (; I + 64 <= ACount; I += 64) {
            const __m256i A = Blend32(Load(ANormal + I), Load(AHigh + I), W);
            const __m256i B = Blend32(Load(ANormal + I + 32), Load(AHigh + I + 32), W);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(AOut + I), A);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(AOut + I + 32), B);
        }
        _mm_sfence();
    }
    for (; I + 64 <= ACount; I += 64) {
        const __m256i A = Blend32(Load(ANormal + I), Load(AHigh + I), W);
        const __m256i B = Blend32(Load(ANormal + I + 32), Load(AHigh + I + 32), W);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + I), A);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + I + 32), B);
    }
    if (I + 32 < ACount)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + I), Blend32(Load(ANormal + I), Load(AHigh + I), W));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + ACount - 32), Last);
}

void RowBgrxAvx2(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    if (APixels < 8) {
        TailBgrx(ANormal, AHigh, AOut, APixels, APercent);
        return;
    }
    const __m256i W = _mm256_set1_epi16(WeightPair(APercent));
    // The last eight pixels first, stored last, as in RowAvx2.
    const int LastAt = APixels - 8;
    const __m256i Last = Blend32(LoadWiden8(ANormal + LastAt * 3), LoadWiden8(AHigh + LastAt * 3), W);
    int I = 0;
    // 32 pixels at a time: the 96 bytes of each image blended as they are
    // (three vectors, no padding bytes blended), then spread into four
    // vectors of eight 32-bit pixels.
    for (; I + 32 <= APixels; I += 32) {
        const uint8_t* N = ANormal + I * 3;
        const uint8_t* H = AHigh + I * 3;
        const __m256i V0 = Blend32(Load(N), Load(H), W);             // bytes 0..31
        const __m256i V1 = Blend32(Load(N + 32), Load(H + 32), W);   // bytes 32..63
        const __m256i V2 = Blend32(Load(N + 64), Load(H + 64), W);   // bytes 64..95
        __m256i* Out = reinterpret_cast<__m256i*>(AOut + I);
        _mm256_storeu_si256(Out, SpreadEight(V0, 0));
        _mm256_storeu_si256(Out + 1, SpreadEight(_mm256_permute2x128_si256(V0, V1, 0x21), 8));
        _mm256_storeu_si256(Out + 2, SpreadEight(_mm256_permute2x128_si256(V1, V2, 0x21), 0));
        _mm256_storeu_si256(Out + 3, SpreadEight(V2, 8));
    }
    // Widened first: the zero top bytes blend to zero.
    for (; I + 8 < APixels; I += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + I),
                            Blend32(LoadWiden8(ANormal + I * 3), LoadWiden8(AHigh + I * 3), W));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + LastAt), Last);
}

}  // namespace MorphBitButton::BlendSimd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
