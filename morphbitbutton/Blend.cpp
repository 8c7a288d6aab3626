#include "morphbitbutton/Blend.h"

namespace MorphBitButton {

namespace {

void ScalarRow(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    const uint16_t WH = static_cast<uint16_t>(APercent), WN = static_cast<uint16_t>(100 - APercent);
    for (int I = 0; I < ACount; ++I)
        AOut[I] = static_cast<uint8_t>(RoundDiv100(static_cast<uint16_t>(AHigh[I] * WH + ANormal[I] * WN)));
}

void ScalarRowBgrx(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    for (int I = 0; I < APixels; ++I, ANormal += 3, AHigh += 3)
        AOut[I] = uint32_t(BlendByte(ANormal[0], AHigh[0], APercent)) |
                  uint32_t(BlendByte(ANormal[1], AHigh[1], APercent)) << 8 |
                  uint32_t(BlendByte(ANormal[2], AHigh[2], APercent)) << 16;
}

const TBlendKernels Scalar{TBlendKernel::Scalar, "scalar", ScalarRow, ScalarRowBgrx};

}  // namespace

const TBlendKernels* BlendKernels(TBlendKernel AKernel) { return AKernel == TBlendKernel::Scalar ? &Scalar : nullptr; }

const TBlendKernels& ActiveBlendKernels() { return Scalar; }

void BlendRow(const uint8_t* ANormal, const uint8_t* AHigh, uint8_t* AOut, int ACount, unsigned APercent) {
    ActiveBlendKernels().Row(ANormal, AHigh, AOut, ACount, APercent);
}

void BlendRowBgrx(const uint8_t* ANormal, const uint8_t* AHigh, uint32_t* AOut, int APixels, unsigned APercent) {
    ActiveBlendKernels().RowBgrx(ANormal, AHigh, AOut, APixels, APercent);
}

}  // namespace MorphBitButton
