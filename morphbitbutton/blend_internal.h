// How the blend picks its kernel: the choice the environment variable
// TOVREN_SIMD makes on a CPU, apart from reading either, so that it can be
// tried with any value on any CPU.
#pragma once

#include <string>

#include "morphbitbutton/Blend.h"

namespace MorphBitButton {

// Bit (1 << kernel) for each kernel this CPU runs (scalar always).
unsigned SupportedBlendKernels();

// The kernel to run when TOVREN_SIMD is AValue (null or empty: unset) and the
// CPU runs the kernels of ASupported (bits as above; scalar is always run):
// the one named if the CPU runs it, the fastest it runs otherwise. AWarning
// gets a line for the user (no newline) when the value is not taken: unknown,
// or a kernel this CPU lacks; it is emptied otherwise.
TBlendKernel ChooseBlendKernel(const char* AValue, unsigned ASupported, std::string& AWarning);

}  // namespace MorphBitButton
