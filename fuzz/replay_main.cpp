// Runs fuzzer inputs without libFuzzer: each file named on the command line, and
// each file in a directory named there, goes through the fuzz target once, so a
// corpus can be replayed by any build and a crash followed in gdb.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize);

namespace {

namespace fs = std::filesystem;

// The inputs an argument names: the file itself, or a directory's files in name
// order (so every run replays them in the same order).
bool CollectInputs(const fs::path& AArgument, std::vector<fs::path>& AInputs) {
    std::error_code Error;
    if (!fs::is_directory(AArgument, Error)) {
        AInputs.push_back(AArgument);
        return true;
    }
    std::vector<fs::path> Files;
    for (fs::recursive_directory_iterator It(AArgument, Error), End; !Error && It != End; It.increment(Error))
        if (It->is_regular_file(Error)) Files.push_back(It->path());
    if (Error) {
        std::fprintf(stderr, "cannot list %s: %s\n", AArgument.c_str(), Error.message().c_str());
        return false;
    }
    std::sort(Files.begin(), Files.end());
    AInputs.insert(AInputs.end(), Files.begin(), Files.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s file-or-directory...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> Inputs;
    for (int I = 1; I < argc; ++I)
        if (!CollectInputs(argv[I], Inputs)) return 1;
    // A corpus that has gone missing or empty must not pass as replayed.
    if (Inputs.empty()) {
        std::fprintf(stderr, "no inputs to run\n");
        return 1;
    }
    for (const fs::path& Input : Inputs) {
        std::ifstream In(Input, std::ios::binary);
        if (!In) {
            std::fprintf(stderr, "cannot read %s\n", Input.c_str());
            return 1;
        }
        std::vector<uint8_t> Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "running %s (%zu bytes)\n", Input.c_str(), Data.size());
        LLVMFuzzerTestOneInput(Data.data(), Data.size());
    }
    std::printf("%zu inputs ran\n", Inputs.size());
    return 0;
}
