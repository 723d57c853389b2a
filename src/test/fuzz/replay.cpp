// Runs a fuzz target without libFuzzer: over every file named on the command line (or
// found in a directory named there), then over mutations of each drawn from a fixed seed,
// so the same inputs run on every build and every machine. A crash or sanitizer report
// ends the program; a clean run prints how many inputs ran.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Mutations per corpus file: cheap enough for every pass, enough to leave the happy path.
constexpr int MUTATIONS_PER_INPUT = 64;

std::vector<std::filesystem::path> InputFiles(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// xorshift64: a fixed sequence, not a secure one.
uint64_t Next(uint64_t& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& input, uint64_t& state)
{
    std::vector<uint8_t> out = input;
    switch (Next(state) % 4) {
    case 0: // flip bits in a few bytes
        for (int n = 1 + Next(state) % 4; n > 0 && !out.empty(); --n)
            out[Next(state) % out.size()] ^= uint8_t(1u << (Next(state) % 8));
        break;
    case 1: // cut the tail
        if (!out.empty()) out.resize(Next(state) % out.size());
        break;
    case 2: // set a byte to an edge value
        if (!out.empty()) {
            static const uint8_t edges[] = {0x00, 0x01, 0x7f, 0x80, 0xfd, 0xfe, 0xff};
            out[Next(state) % out.size()] = edges[Next(state) % sizeof(edges)];
        }
        break;
    default: // repeat a slice
        if (!out.empty()) {
            size_t begin = Next(state) % out.size();
            size_t len = 1 + Next(state) % std::min<size_t>(64, out.size() - begin);
            std::vector<uint8_t> slice(out.begin() + begin, out.begin() + begin + len);
            out.insert(out.begin() + begin, slice.begin(), slice.end());
        }
        break;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    const auto files = InputFiles(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs (give files or directories)\n");
        return 2;
    }
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    size_t nRuns = 0;
    for (const auto& file : files) {
        const std::vector<uint8_t> input = ReadAll(file);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++nRuns;
        for (int i = 0; i < MUTATIONS_PER_INPUT; ++i) {
            const std::vector<uint8_t> mutant = Mutate(input, state);
            LLVMFuzzerTestOneInput(mutant.data(), mutant.size());
            ++nRuns;
        }
    }
    std::printf("replay: %zu inputs from %zu files passed\n", nRuns, files.size());
    return 0;
}
