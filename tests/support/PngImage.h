// PNG pictures for tests: read and write 0x00RRGGBB images, and compare what a
// test drew with a reference picture committed next to the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestPng {

struct TImage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0x00RRGGBB, top-down rows, Width pixels each
};

// False when the file cannot be written or the image is empty or inconsistent.
bool WritePng(const std::string& APath, const TImage& AImage);
// Any PNG colour type and depth comes back as 0x00RRGGBB (transparency over black).
bool ReadPng(const std::string& APath, TImage& AImage);

// Compares with a committed reference: equal sizes and every channel within
// ATolerance. When it does not match (or the reference is missing) it writes
// AActual to <build dir>/test-output/<reference name>.png (or to the folder the
// environment variable TOVREN_TEST_OUTPUT_DIR names) and returns a message
// saying where; an empty string when it matches, and then a picture an earlier
// run left there for it is removed. With TOVREN_UPDATE_REFERENCES=1 it
// (re)writes the reference instead and returns "".
std::string CompareWithReference(const TImage& AActual, const std::string& AReferencePath, int ATolerance = 0);

}  // namespace TestPng
