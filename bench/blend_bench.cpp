// The button's cross-fade on whole images, per kernel, against memcpy of the
// same bytes, and against the usual ways to cross-fade with pixman and libyuv
// when they are there (TOVREN_BENCH_PIXMAN, TOVREN_BENCH_LIBYUV).
//   BM_Blend/<kernel>/<w>/<h>      BlendRow over w x h 24-bit pixels (rows of
//                                  stride24(w) bytes, blended as one run, as the
//                                  button blends rows that line up)
//   BM_BlendBgrx/<kernel>/<w>/<h>  BlendRowBgrx row by row into 32-bit pixels
//   BM_Blend/pixman/<w>/<h>        x8r8g8b8: SRC of the normal image, then OVER
//                                  of the highlighted one through a solid mask
//                                  of alpha P x 255 / 100
//   BM_Blend/libyuv/<w>/<h>        InterpolatePlane on the 24-bit rows, fraction
//                                  P x 256 / 100 (255 at most: its range)
// Timed at P = 37. Counters:
//   x_memcpy     time / memcpy of the bytes written (kernels: stride24(w) x h;
//                Bgrx and pixman: w x 4 x h), the best of alternating
//                batches of each (BenchUtil::RunAgainstMemcpy)
//   wrong_share  share of the bytes (pixman: of the B, G, R bytes) that differ
//                from the exact rule (BlendByte), over every P from 0 to 100
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "morphbitbutton/Blend.h"

#ifdef TOVREN_BENCH_PIXMAN
#include <pixman.h>
#endif
#ifdef TOVREN_BENCH_LIBYUV
#include <libyuv/planar_functions.h>
#endif

namespace {

using MorphBitButton::BlendByte;
using MorphBitButton::TBlendKernel;
using MorphBitButton::TBlendKernels;

constexpr unsigned TimedPercent = 37;

int Stride24(int AW) { return (AW * 3 + 3) & ~3; }

// Two 24-bit images of w x h pixels (rows padded to stride24), of noise.
struct TImages {
    int W, H, Stride;
    std::vector<uint8_t> Normal, High;
    TImages(int AW, int AH)
        : W(AW), H(AH), Stride(Stride24(AW)), Normal(size_t(Stride) * size_t(AH)), High(Normal.size()) {
        uint32_t Seed = 0x12345678u ^ uint32_t(AW * 7919 + AH);
        for (size_t I = 0; I < Normal.size(); ++I) {
            Seed = Seed * 1664525u + 1013904223u;
            Normal[I] = static_cast<uint8_t>(Seed >> 24);
            High[I] = static_cast<uint8_t>(Seed >> 16);
        }
    }
    size_t Bytes() const { return Normal.size(); }
};

// The share of mismatches is worked out once per benchmark (every repetition
// would give the same).
double SharedWrongShare(const std::string& AName, double (*AWork)(const TImages&, const TBlendKernels*),
                        const TImages& AImages, const TBlendKernels* AKernels) {
    static std::map<std::string, double> Known;
    const auto It = Known.find(AName);
    if (It != Known.end()) return It->second;
    return Known[AName] = AWork(AImages, AKernels);
}

double RowWrongShare(const TImages& AIm, const TBlendKernels* AK) {
    std::vector<uint8_t> Out(AIm.Bytes());
    size_t Wrong = 0;
    for (unsigned P = 0; P <= 100; ++P) {
        AK->Row(AIm.Normal.data(), AIm.High.data(), Out.data(), int(AIm.Bytes()), P);
        for (size_t I = 0; I < Out.size(); ++I) Wrong += Out[I] != BlendByte(AIm.Normal[I], AIm.High[I], P);
    }
    return double(Wrong) / (101.0 * double(Out.size()));
}

void BlendBgrxRows(const TImages& AIm, const TBlendKernels* AK, uint32_t* AOut, unsigned APercent) {
    for (int Y = 0; Y < AIm.H; ++Y)
        AK->RowBgrx(AIm.Normal.data() + size_t(Y) * size_t(AIm.Stride), AIm.High.data() + size_t(Y) * size_t(AIm.Stride),
                    AOut + size_t(Y) * size_t(AIm.W), AIm.W, APercent);
}

double BgrxWrongShare(const TImages& AIm, const TBlendKernels* AK) {
    std::vector<uint32_t> Out(size_t(AIm.W) * size_t(AIm.H));
    size_t Wrong = 0;
    for (unsigned P = 0; P <= 100; ++P) {
        BlendBgrxRows(AIm, AK, Out.data(), P);
        for (int Y = 0; Y < AIm.H; ++Y)
            for (int X = 0; X < AIm.W; ++X) {
                const size_t At = size_t(Y) * size_t(AIm.Stride) + size_t(X) * 3;
                const uint32_t Px = Out[size_t(Y) * size_t(AIm.W) + size_t(X)];
                for (int C = 0; C < 4; ++C) {
                    const unsigned Expected = C < 3 ? BlendByte(AIm.Normal[At + C], AIm.High[At + C], P) : 0;
                    Wrong += (Px >> (8 * C) & 0xFF) != Expected;
                }
            }
    }
    return double(Wrong) / (101.0 * 4.0 * double(Out.size()));
}

void BM_Blend(benchmark::State& AState, std::string AName, const TBlendKernels* AK, int AW, int AH) {
    const TImages Im(AW, AH);
    std::vector<uint8_t> Out(Im.Bytes());
    BenchUtil::RunAgainstMemcpy(AState, Im.Bytes(), [&] {
        AK->Row(Im.Normal.data(), Im.High.data(), Out.data(), int(Im.Bytes()), TimedPercent);
        benchmark::DoNotOptimize(Out.data());
    });
    AState.counters["wrong_share"] = SharedWrongShare(AName, RowWrongShare, Im, AK);
}

void BM_BlendBgrx(benchmark::State& AState, std::string AName, const TBlendKernels* AK, int AW, int AH) {
    const TImages Im(AW, AH);
    std::vector<uint32_t> Out(size_t(AW) * size_t(AH));
    BenchUtil::RunAgainstMemcpy(AState, Out.size() * 4, [&] {
        BlendBgrxRows(Im, AK, Out.data(), TimedPercent);
        benchmark::DoNotOptimize(Out.data());
    });
    AState.counters["wrong_share"] = SharedWrongShare(AName, BgrxWrongShare, Im, AK);
}

#ifdef TOVREN_BENCH_PIXMAN
// The images as x8r8g8b8 (the padding byte 0xFF, as a 24-bit picture turned
// into 32 bits usually is; pixman ignores it).
struct TPixmanImages {
    std::vector<uint32_t> Normal, High, Out;
    pixman_image_t *N = nullptr, *L = nullptr, *D = nullptr;
    explicit TPixmanImages(const TImages& AIm)
        : Normal(size_t(AIm.W) * size_t(AIm.H)), High(Normal.size()), Out(Normal.size()) {
        for (int Y = 0; Y < AIm.H; ++Y)
            for (int X = 0; X < AIm.W; ++X) {
                const size_t At = size_t(Y) * size_t(AIm.Stride) + size_t(X) * 3, I = size_t(Y) * size_t(AIm.W) + size_t(X);
                Normal[I] = 0xFF000000u | uint32_t(AIm.Normal[At + 2]) << 16 | uint32_t(AIm.Normal[At + 1]) << 8 | AIm.Normal[At];
                High[I] = 0xFF000000u | uint32_t(AIm.High[At + 2]) << 16 | uint32_t(AIm.High[At + 1]) << 8 | AIm.High[At];
            }
        N = pixman_image_create_bits(PIXMAN_x8r8g8b8, AIm.W, AIm.H, Normal.data(), AIm.W * 4);
        L = pixman_image_create_bits(PIXMAN_x8r8g8b8, AIm.W, AIm.H, High.data(), AIm.W * 4);
        D = pixman_image_create_bits(PIXMAN_x8r8g8b8, AIm.W, AIm.H, Out.data(), AIm.W * 4);
    }
    ~TPixmanImages() {
        pixman_image_unref(N);
        pixman_image_unref(L);
        pixman_image_unref(D);
    }
    TPixmanImages(const TPixmanImages&) = delete;
    TPixmanImages& operator=(const TPixmanImages&) = delete;
};

pixman_image_t* SolidMask(unsigned APercent) {
    const uint16_t A8 = static_cast<uint16_t>(std::lround(APercent * 255.0 / 100.0));
    const pixman_color_t Alpha{0, 0, 0, static_cast<uint16_t>(A8 * 257)};
    return pixman_image_create_solid_fill(&Alpha);
}

void PixmanBlend(const TPixmanImages& APix, pixman_image_t* AMask, int AW, int AH) {
    pixman_image_composite32(PIXMAN_OP_SRC, APix.N, nullptr, APix.D, 0, 0, 0, 0, 0, 0, AW, AH);
    pixman_image_composite32(PIXMAN_OP_OVER, APix.L, AMask, APix.D, 0, 0, 0, 0, 0, 0, AW, AH);
}

double PixmanWrongShare(const TImages& AIm, const TBlendKernels*) {
    TPixmanImages Pix(AIm);
    size_t Wrong = 0;
    for (unsigned P = 0; P <= 100; ++P) {
        pixman_image_t* Mask = SolidMask(P);
        PixmanBlend(Pix, Mask, AIm.W, AIm.H);
        pixman_image_unref(Mask);
        for (size_t I = 0; I < Pix.Out.size(); ++I)
            for (int C = 0; C < 3; ++C) {
                const unsigned N = Pix.Normal[I] >> (8 * C) & 0xFF, L = Pix.High[I] >> (8 * C) & 0xFF;
                Wrong += (Pix.Out[I] >> (8 * C) & 0xFF) != BlendByte(N, L, P);
            }
    }
    return double(Wrong) / (101.0 * 3.0 * double(Pix.Out.size()));
}

void BM_BlendPixman(benchmark::State& AState, std::string AName, int AW, int AH) {
    const TImages Im(AW, AH);
    TPixmanImages Pix(Im);
    pixman_image_t* Mask = SolidMask(TimedPercent);
    BenchUtil::RunAgainstMemcpy(AState, Pix.Out.size() * 4, [&] {
        PixmanBlend(Pix, Mask, AW, AH);
        benchmark::DoNotOptimize(Pix.Out.data());
    });
    pixman_image_unref(Mask);
    AState.counters["wrong_share"] = SharedWrongShare(AName, PixmanWrongShare, Im, nullptr);
}
#endif

#ifdef TOVREN_BENCH_LIBYUV
int YuvFraction(unsigned APercent) { return std::min(255, int(std::lround(APercent * 256.0 / 100.0))); }

void YuvBlend(const TImages& AIm, uint8_t* AOut, unsigned APercent) {
    libyuv::InterpolatePlane(AIm.Normal.data(), AIm.Stride, AIm.High.data(), AIm.Stride, AOut, AIm.Stride, AIm.Stride,
                             AIm.H, YuvFraction(APercent));
}

double YuvWrongShare(const TImages& AIm, const TBlendKernels*) {
    std::vector<uint8_t> Out(AIm.Bytes());
    size_t Wrong = 0;
    for (unsigned P = 0; P <= 100; ++P) {
        YuvBlend(AIm, Out.data(), P);
        for (size_t I = 0; I < Out.size(); ++I) Wrong += Out[I] != BlendByte(AIm.Normal[I], AIm.High[I], P);
    }
    return double(Wrong) / (101.0 * double(Out.size()));
}

void BM_BlendLibyuv(benchmark::State& AState, std::string AName, int AW, int AH) {
    const TImages Im(AW, AH);
    std::vector<uint8_t> Out(Im.Bytes());
    BenchUtil::RunAgainstMemcpy(AState, Im.Bytes(), [&] {
        YuvBlend(Im, Out.data(), TimedPercent);
        benchmark::DoNotOptimize(Out.data());
    });
    AState.counters["wrong_share"] = SharedWrongShare(AName, YuvWrongShare, Im, nullptr);
}
#endif

// Named by hand so that the names are exactly BM_Blend/avx2/1920/1080 and the like.
template <class... TArgs>
void Register(const std::string& AName, void (*AFn)(benchmark::State&, std::string, TArgs...), TArgs... AArgs) {
    benchmark::RegisterBenchmark(AName.c_str(), AFn, AName, AArgs...);
}

[[maybe_unused]] const bool Registered = [] {
    const TBlendKernel Kernels[] = {TBlendKernel::Scalar, TBlendKernel::Sse2, TBlendKernel::Avx2, TBlendKernel::Avx512};
    const int Sizes[][2] = {{25, 18}, {77, 81}, {1920, 1080}};
    for (const auto& S : Sizes) {
        const int W = S[0], H = S[1];
        const std::string Size = "/" + std::to_string(W) + "/" + std::to_string(H);
        for (TBlendKernel K : Kernels)
            if (const TBlendKernels* Ks = MorphBitButton::BlendKernels(K))
                Register(std::string("BM_Blend/") + Ks->Name + Size, BM_Blend, Ks, W, H);
#ifdef TOVREN_BENCH_PIXMAN
        Register("BM_Blend/pixman" + Size, BM_BlendPixman, W, H);
#endif
#ifdef TOVREN_BENCH_LIBYUV
        Register("BM_Blend/libyuv" + Size, BM_BlendLibyuv, W, H);
#endif
        for (TBlendKernel K : Kernels)
            if (const TBlendKernels* Ks = MorphBitButton::BlendKernels(K))
                Register(std::string("BM_BlendBgrx/") + Ks->Name + Size, BM_BlendBgrx, Ks, W, H);
    }
    return true;
}();

}  // namespace
