// Runs fuzzer inputs without libFuzzer: each file named on the command line
// goes through the fuzz target once, so a crash can be followed in gdb.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s input...\n", argv[0]);
        return 2;
    }
    for (int I = 1; I < argc; ++I) {
        std::ifstream In(argv[I], std::ios::binary);
        if (!In) {
            std::fprintf(stderr, "cannot read %s\n", argv[I]);
            return 1;
        }
        std::vector<uint8_t> Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "running %s (%zu bytes)\n", argv[I], Data.size());
        LLVMFuzzerTestOneInput(Data.data(), Data.size());
    }
    return 0;
}
