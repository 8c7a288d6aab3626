/*
 * Blends rows of pixels through a table of kernels, one per instruction set, indexed by the value
 * of TBlendKernel. The first blend settles which entry runs: the CPU is probed for a bit mask of
 * usable kernels, then TOVREN_SIMD is weighed against that mask. Both results sit in
 * function-local statics, so later calls cost a lookup and an indirect call, and later changes to
 * the environment have no effect.
 */
#include "morphbitbutton/Blend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "morphbitbutton/blend_internal.h"
#include "morphbitbutton/blend_simd_internal.h"

#ifdef TOVREN_BLEND_X86
#include <cpuid.h>
#endif

namespace MorphBitButton {

namespace {

// The weights add up to 100, so a sum is at most 255 * 100 = 25500 and fits 16 bits. High 101 and
// normal 100 at 50 percent give 10050, an exact half, which rounds to the even 100.
void ScalarRow(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    const uint16_t WH = static_cast<uint16_t>(APercent), WN = static_cast<uint16_t>(100 - APercent);
    for (int I = 0; I < ACount; ++I)
        AOut[I] = static_cast<uint8_t>(RoundDiv100(static_cast<uint16_t>(AHigh[I] * WH + ANormal[I] * WN)));
}

// Three bytes are read for each pixel written, and the top byte stays 0: bytes 10, 20, 30 in both
// rows give 0x001E140A.
void ScalarRowBgrx(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    for (int I = 0; I < APixels; ++I, ANormal += 3, AHigh += 3)
        AOut[I] = uint32_t(BlendByte(ANormal[0], AHigh[0], APercent)) |
                  uint32_t(BlendByte(ANormal[1], AHigh[1], APercent)) << 8 |
                  uint32_t(BlendByte(ANormal[2], AHigh[2], APercent)) << 16;
}

#ifdef TOVREN_BLEND_X86
// Entries must stand in enum order, because the enum value is the index, and from slowest to
// fastest, because the highest supported index counts as best.
const TBlendKernels Kernels[] = {
    {TBlendKernel::Scalar, "scalar", ScalarRow, ScalarRowBgrx},
    {TBlendKernel::Sse2, "sse2", BlendSimd::RowSse2, BlendSimd::RowBgrxSse2},
    {TBlendKernel::Avx2, "avx2", BlendSimd::RowAvx2, BlendSimd::RowBgrxAvx2},
    {TBlendKernel::Avx512, "avx512", BlendSimd::RowAvx512, BlendSimd::RowBgrxAvx512},
};
#else
// Elsewhere the vector kernels are named (TOVREN_SIMD takes them) but never run.
const TBlendKernels Kernels[] = {
    {TBlendKernel::Scalar, "scalar", ScalarRow, ScalarRowBgrx},
    {TBlendKernel::Sse2, "sse2", nullptr, nullptr},
    {TBlendKernel::Avx2, "avx2", nullptr, nullptr},
    {TBlendKernel::Avx512, "avx512", nullptr, nullptr},
};
#endif
constexpr unsigned KernelCount = sizeof(Kernels) / sizeof(Kernels[0]);

constexpr unsigned Bit(TBlendKernel AKernel) { return 1u << static_cast<unsigned>(AKernel); }

#ifdef TOVREN_BLEND_X86
// The register state the system saves on a task switch (XCR0): the wide
// registers are usable only when it saves them.
uint64_t SavedRegisterState() {
    unsigned A = 0, B = 0, C = 0, D = 0;
    // Without OSXSAVE the xgetbv below would fault; returning 0 rules out both AVX kernels.
    if (!__get_cpuid(1, &A, &B, &C, &D) || !(C & bit_OSXSAVE)) return 0;
    unsigned Lo = 0, Hi = 0;
    __asm__ volatile("xgetbv" : "=a"(Lo), "=d"(Hi) : "c"(0));
    return uint64_t(Hi) << 32 | Lo;
}

unsigned DetectKernels() {
    __builtin_cpu_init();
    unsigned Mask = Bit(TBlendKernel::Scalar);
    const uint64_t Xcr0 = SavedRegisterState();
    const bool Ymm = (Xcr0 & 0x6) == 0x6;      // SSE and AVX state
    const bool Zmm = (Xcr0 & 0xE6) == 0xE6;    // and the mask and upper 512-bit state
    if (__builtin_cpu_supports("sse2")) Mask |= Bit(TBlendKernel::Sse2);
    // The CPU flag alone is not enough. A state of 0x7 passes the 0x6 test but not the 0xE6 one,
    // allowing AVX2 and refusing AVX-512.
    if (__builtin_cpu_supports("avx2") && Ymm) Mask |= Bit(TBlendKernel::Avx2);
    if (__builtin_cpu_supports("avx512bw") && Zmm) Mask |= Bit(TBlendKernel::Avx512);
    return Mask;
}
#else
unsigned DetectKernels() { return Bit(TBlendKernel::Scalar); }
#endif

const TBlendKernels& ChooseActive() {
    std::string Warning;
    const TBlendKernel Kernel = ChooseBlendKernel(std::getenv("TOVREN_SIMD"), SupportedBlendKernels(), Warning);
    if (!Warning.empty()) std::fprintf(stderr, "%s\n", Warning.c_str());
    return Kernels[static_cast<unsigned>(Kernel)];
}

}  // namespace

unsigned SupportedBlendKernels() {
    // Initialisation of a local static is thread-safe, so a first blend on a worker thread is
    // fine.
    static const unsigned Mask = DetectKernels();
    return Mask;
}

TBlendKernel ChooseBlendKernel(const char* AValue, unsigned ASupported, std::string& AWarning) {
    AWarning.clear();
    // Guarantees that Best names a runnable kernel even for a mask of 0.
    ASupported |= Bit(TBlendKernel::Scalar);
    unsigned Best = 0;
    for (unsigned K = 0; K < KernelCount; ++K)
        if (ASupported & (1u << K)) Best = K;
    if (AValue == nullptr || *AValue == '\0') return Kernels[Best].Kernel;
    for (unsigned K = 0; K < KernelCount; ++K) {
        // The match is exact and case-sensitive: "AVX2" ends as unknown.
        if (std::strcmp(AValue, Kernels[K].Name) != 0) continue;
        if (ASupported & (1u << K)) return Kernels[K].Kernel;
        AWarning = std::string("TOVREN_SIMD=") + AValue + ": this CPU cannot run it; using " + Kernels[Best].Name;
        return Kernels[Best].Kernel;
    }
    AWarning = std::string("TOVREN_SIMD=") + AValue + ": unknown (scalar, sse2, avx2 or avx512); using " +
               Kernels[Best].Name;
    return Kernels[Best].Kernel;
}

const TBlendKernels* BlendKernels(TBlendKernel AKernel) {
    // The range test comes first, keeping the shift and the index within the table.
    const unsigned K = static_cast<unsigned>(AKernel);
    return K < KernelCount && (SupportedBlendKernels() & (1u << K)) ? &Kernels[K] : nullptr;
}

const TBlendKernels& ActiveBlendKernels() {
    static const TBlendKernels& Active = ChooseActive();
    return Active;
}

void BlendRow(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    ActiveBlendKernels().Row(ANormal, AHigh, AOut, ACount, APercent);
}

void BlendRowBgrx(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    ActiveBlendKernels().RowBgrx(ANormal, AHigh, AOut, APixels, APercent);
}

}  // namespace MorphBitButton
