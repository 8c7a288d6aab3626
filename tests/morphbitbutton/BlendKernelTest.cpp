// Every blend kernel this CPU runs gives the byte rule's bytes (BlendByte) for
// every input, at every length and start, without touching a byte outside
// its rows; and TOVREN_SIMD picks the kernel it names when it can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "morphbitbutton/Blend.h"
#include "morphbitbutton/blend_internal.h"

using MorphBitButton::BlendByte;
using MorphBitButton::TBlendKernel;
using MorphBitButton::TBlendKernels;

namespace {

constexpr TBlendKernel AllKernels[] = {TBlendKernel::Scalar, TBlendKernel::Sse2, TBlendKernel::Avx2,
                                       TBlendKernel::Avx512};
constexpr const char* KernelNames[] = {"scalar", "sse2", "avx2", "avx512"};
constexpr unsigned Percents[] = {0, 1, 37, 50, 99, 100};

class BlendKernel : public testing::TestWithParam<TBlendKernel> {
protected:
    void SetUp() override {
        K = MorphBitButton::BlendKernels(GetParam());
        if (K == nullptr) GTEST_SKIP() << "this CPU cannot run the " << KernelNames[int(GetParam())] << " kernel";
    }
    const TBlendKernels* K = nullptr;
};

// Rows holding every (normal, high) pair once: normal = I % 256, high = I / 256.
struct TAllPairs {
    std::vector<uint8_t> Normal, High;
    explicit TAllPairs(size_t ABytes) : Normal(ABytes), High(ABytes) {
        for (size_t I = 0; I < ABytes; ++I) {
            Normal[I] = static_cast<uint8_t>(I % 65536 & 0xFF);
            High[I] = static_cast<uint8_t>(I % 65536 >> 8);
        }
    }
};

}  // namespace

TEST_P(BlendKernel, RowGivesTheRuleForEveryInput) {
    const TAllPairs In(65536);
    std::vector<uint8_t> Out(65536);
    for (unsigned P = 0; P <= 100; ++P) {
        K->Row(In.Normal.data(), In.High.data(), Out.data(), 65536, P);
        for (int I = 0; I < 65536; ++I)
            ASSERT_EQ(Out[I], BlendByte(In.Normal[I], In.High[I], P)) << "normal " << int(In.Normal[I]) << ", high "
                                                                      << int(In.High[I]) << ", percent " << P;
    }
}

TEST_P(BlendKernel, RowBgrxGivesTheRuleForEveryInputWithAZeroTopByte) {
    // 21846 pixels: the 65536 pairs across their channels.
    const int Pixels = (65536 + 2) / 3;
    const TAllPairs In(static_cast<size_t>(Pixels) * 3);
    std::vector<uint32_t> Out(Pixels);
    for (unsigned P = 0; P <= 100; ++P) {
        K->RowBgrx(In.Normal.data(), In.High.data(), Out.data(), Pixels, P);
        for (int I = 0; I < Pixels; ++I) {
            const uint8_t *N = &In.Normal[I * 3], *H = &In.High[I * 3];
            const uint32_t Expected = BlendByte(N[0], H[0], P) | BlendByte(N[1], H[1], P) << 8 |
                                      uint32_t(BlendByte(N[2], H[2], P)) << 16;
            ASSERT_EQ(Out[I], Expected) << "pixel " << I << ", percent " << P;
        }
    }
}

TEST_P(BlendKernel, RowWritesOnlyItsBytesAtAnyLengthAndStart) {
    // Inputs end exactly where the row does (ASan sees a read past them); the
    // output has guard bytes on both sides. Output and inputs start apart.
    for (int Len = 0; Len <= 200; ++Len)
        for (int Off = 0; Off < 64; ++Off) {
            const int OutOff = (Off * 7 + 3) % 64;
            std::vector<uint8_t> N(Off + Len), H(Off + Len), Out(OutOff + Len + 64, 0xA5);
            for (int I = 0; I < Off + Len; ++I) {
                N[I] = static_cast<uint8_t>(I * 37 + Len);
                H[I] = static_cast<uint8_t>(I * 101 + Off);
            }
            for (unsigned P : Percents) {
                K->Row(N.data() + Off, H.data() + Off, Out.data() + OutOff, Len, P);
                for (int I = 0; I < Len; ++I)
                    ASSERT_EQ(Out[OutOff + I], BlendByte(N[Off + I], H[Off + I], P))
                        << "length " << Len << ", start " << Off << ", byte " << I << ", percent " << P;
                for (int I = 0; I < OutOff; ++I) ASSERT_EQ(Out[I], 0xA5) << "before the row, length " << Len;
                for (int I = OutOff + Len; I < int(Out.size()); ++I)
                    ASSERT_EQ(Out[I], 0xA5) << "after the row, length " << Len << ", start " << Off << ", percent " << P;
            }
        }
}

TEST_P(BlendKernel, RowBgrxWritesOnlyItsPixelsAtAnyLengthAndStart) {
    for (int Pixels = 0; Pixels <= 70; ++Pixels)
        for (int Off = 0; Off < 64; ++Off) {
            const int OutOff = Off % 16, Bytes = Pixels * 3;
            std::vector<uint8_t> N(Off + Bytes), H(Off + Bytes);
            std::vector<uint32_t> Out(OutOff + Pixels + 16, 0xA5A5A5A5u);
            for (int I = 0; I < Off + Bytes; ++I) {
                N[I] = static_cast<uint8_t>(I * 53 + Pixels);
                H[I] = static_cast<uint8_t>(I * 29 + Off);
            }
            for (unsigned P : Percents) {
                K->RowBgrx(N.data() + Off, H.data() + Off, Out.data() + OutOff, Pixels, P);
                for (int I = 0; I < Pixels; ++I) {
                    const uint8_t *Np = &N[Off + I * 3], *Hp = &H[Off + I * 3];
                    ASSERT_EQ(Out[OutOff + I], BlendByte(Np[0], Hp[0], P) | BlendByte(Np[1], Hp[1], P) << 8 |
                                                   uint32_t(BlendByte(Np[2], Hp[2], P)) << 16)
                        << "pixels " << Pixels << ", start " << Off << ", pixel " << I << ", percent " << P;
                }
                for (int I = 0; I < OutOff; ++I) ASSERT_EQ(Out[I], 0xA5A5A5A5u) << "before the row";
                for (int I = OutOff + Pixels; I < int(Out.size()); ++I)
                    ASSERT_EQ(Out[I], 0xA5A5A5A5u) << "after the row, pixels " << Pixels << ", percent " << P;
            }
        }
}

TEST_P(BlendKernel, RowMayWriteOverEitherInput) {
    const int Len = 1000 + 37;
    std::vector<uint8_t> N(Len), H(Len);
    for (int I = 0; I < Len; ++I) {
        N[I] = static_cast<uint8_t>(I * 13 + 7);
        H[I] = static_cast<uint8_t>(255 - I * 3);
    }
    for (unsigned P : Percents)
        for (bool IntoNormal : {true, false}) {
            std::vector<uint8_t> Nc = N, Hc = H;
            K->Row(Nc.data(), Hc.data(), IntoNormal ? Nc.data() : Hc.data(), Len, P);
            const std::vector<uint8_t>& Out = IntoNormal ? Nc : Hc;
            for (int I = 0; I < Len; ++I)
                ASSERT_EQ(Out[I], BlendByte(N[I], H[I], P))
                    << (IntoNormal ? "into normal" : "into high") << ", byte " << I << ", percent " << P;
        }
}

TEST_P(BlendKernel, RowOfMoreBytesThanTheCachesHoldMatchesTheRule) {
    // Runs of a few megabytes take another path (stores past the caches, from
    // an aligned output byte): every output start within a vector, both ends.
    const int Len = (3 << 20) + 45;
    std::vector<uint8_t> N(Len), H(Len);
    for (int I = 0; I < Len; ++I) {
        N[I] = static_cast<uint8_t>(I * 13 + (I >> 16));
        H[I] = static_cast<uint8_t>(I * 7 + (I >> 11));
    }
    std::vector<uint8_t> Out(Len + 64 + 64);
    for (int OutOff : {0, 1, 31, 33, 63}) {
        const unsigned P = 1 + unsigned(OutOff) * 3 / 2;
        std::fill(Out.begin(), Out.end(), uint8_t(0xA5));
        K->Row(N.data(), H.data(), Out.data() + OutOff, Len, P);
        for (int I = 0; I < Len; ++I)
            ASSERT_EQ(Out[OutOff + I], BlendByte(N[I], H[I], P)) << "output start " << OutOff << ", byte " << I;
        for (int I = 0; I < OutOff; ++I) ASSERT_EQ(Out[I], 0xA5) << "before the run";
        for (size_t I = OutOff + Len; I < Out.size(); ++I) ASSERT_EQ(Out[I], 0xA5) << "after the run";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlendKernel, testing::ValuesIn(AllKernels),
                         [](const testing::TestParamInfo<TBlendKernel>& AInfo) {
                             return std::string(KernelNames[int(AInfo.param)]);
                         });

TEST(BlendDispatch, TheTableNamesTheKernelsThisCpuRuns) {
    const unsigned Supported = MorphBitButton::SupportedBlendKernels();
    EXPECT_TRUE(Supported & 1u) << "scalar always runs";
    for (TBlendKernel Kernel : AllKernels) {
        const TBlendKernels* K = MorphBitButton::BlendKernels(Kernel);
        const bool Runs = Supported & (1u << int(Kernel));
        ASSERT_EQ(K != nullptr, Runs) << KernelNames[int(Kernel)];
        if (K == nullptr) continue;
        EXPECT_EQ(K->Kernel, Kernel);
        EXPECT_STREQ(K->Name, KernelNames[int(Kernel)]);
        EXPECT_NE(K->Row, nullptr);
        EXPECT_NE(K->RowBgrx, nullptr);
    }
    // The active kernel is the one the environment's TOVREN_SIMD picks here.
    std::string Warning;
    const TBlendKernel Chosen = MorphBitButton::ChooseBlendKernel(std::getenv("TOVREN_SIMD"), Supported, Warning);
    EXPECT_EQ(&MorphBitButton::ActiveBlendKernels(), MorphBitButton::BlendKernels(Chosen));
}

TEST(BlendDispatch, TovrenSimdNamesAKernelTheCpuRunsOrGetsTheBestWithAWarning) {
    constexpr unsigned Scalar = 1, Sse2 = 2, Avx2 = 4, Avx512 = 8;
    struct Case {
        const char* Value;
        unsigned Supported;
        TBlendKernel Expected;
        const char* Warning;  // empty: none
    };
    const Case Cases[] = {
        {nullptr, Scalar | Sse2 | Avx2 | Avx512, TBlendKernel::Avx512, ""},
        {"", Scalar | Sse2 | Avx2, TBlendKernel::Avx2, ""},
        {nullptr, Scalar, TBlendKernel::Scalar, ""},
        {nullptr, 0, TBlendKernel::Scalar, ""},
        {"scalar", Scalar | Sse2 | Avx2 | Avx512, TBlendKernel::Scalar, ""},
        {"sse2", Scalar | Sse2 | Avx2 | Avx512, TBlendKernel::Sse2, ""},
        {"avx2", Scalar | Sse2 | Avx2 | Avx512, TBlendKernel::Avx2, ""},
        {"avx512", Scalar | Sse2 | Avx2 | Avx512, TBlendKernel::Avx512, ""},
        {"avx512", Scalar | Sse2 | Avx2, TBlendKernel::Avx2, "TOVREN_SIMD=avx512: this CPU cannot run it; using avx2"},
        {"avx2", Scalar | Sse2, TBlendKernel::Sse2, "TOVREN_SIMD=avx2: this CPU cannot run it; using sse2"},
        {"avx9", Scalar | Sse2 | Avx2 | Avx512, TBlendKernel::Avx512, "TOVREN_SIMD=avx9: unknown"},
        {"AVX2", Scalar | Sse2 | Avx2, TBlendKernel::Avx2, "TOVREN_SIMD=AVX2: unknown"},
        {"avx2 ", Scalar | Sse2 | Avx2, TBlendKernel::Avx2, "TOVREN_SIMD=avx2 : unknown"},
    };
    for (const Case& C : Cases) {
        std::string Warning = "left over";
        EXPECT_EQ(MorphBitButton::ChooseBlendKernel(C.Value, C.Supported, Warning), C.Expected)
            << (C.Value ? C.Value : "(unset)") << " on " << C.Supported;
        if (*C.Warning == '\0') {
            EXPECT_EQ(Warning, "") << (C.Value ? C.Value : "(unset)");
        } else {
            EXPECT_EQ(Warning.rfind(C.Warning, 0), 0u) << Warning;
            // One line that ends by naming the kernel used instead.
            EXPECT_EQ(Warning.find('\n'), std::string::npos) << Warning;
            const std::string Using = std::string("; using ") + KernelNames[int(C.Expected)];
            EXPECT_TRUE(Warning.size() >= Using.size() && Warning.compare(Warning.size() - Using.size(), Using.size(), Using) == 0) << Warning;
        }
    }
}
