// Reads a fuzzer's input as the choices of a decoder: every read takes the next
// bytes and an exhausted input reads as zeros, so that any input decodes to
// some sequence and the fuzzer's mutations of one byte change one choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzInput {

class TInput {
public:
    TInput(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}

    bool Empty() const { return FPos >= FSize; }
    size_t Left() const { return FSize - FPos; }

    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    // The low byte first (each read its own statement: operands are evaluated in no set order).
    uint16_t U16() {
        const unsigned Low = Byte();
        return uint16_t(Low | unsigned(Byte()) << 8);
    }
    uint32_t U32() {
        const uint32_t Low = U16();
        return Low | uint32_t(U16()) << 16;
    }
    bool Bit() { return Byte() & 1; }
    // 0 to ACount - 1 (ACount > 0).
    unsigned Pick(unsigned ACount) { return ACount <= 256 ? Byte() % ACount : U16() % ACount; }
    // A length byte (at most AMax) and that many bytes.
    std::string String(size_t AMax) {
        size_t Length = Byte() % (AMax + 1);
        if (Length > Left()) Length = Left();
        std::string Result(reinterpret_cast<const char*>(FData + FPos), Length);
        FPos += Length;
        return Result;
    }
    // An integer that is often at an edge: 0, +-1, a small value, the type's
    // limits, or any 32-bit value.
    int32_t Integer() {
        switch (Byte() % 8) {
            case 0: return 0;
            case 1: return int8_t(Byte());
            case 2: return int16_t(U16());
            case 3: return INT32_MIN;
            case 4: return INT32_MAX;
            case 5: return -1;
            case 6: return int32_t(Byte()) * 4;
            default: return int32_t(U32());
        }
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

}  // namespace FuzzInput
