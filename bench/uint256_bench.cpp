/*
 * Times single uint256 operations: salted hashing, comparison, and conversion to and from hex. The
 * first two cycle through 1024 keys prepared before the timed loop, while the hex ones repeat one
 * fixed value. Each iteration does one operation and counts as one item.
 */
#include "uint256.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<uint256> MakeKeys(size_t n)
{
    std::vector<uint256> v;
    v.reserve(n);
    uint256 x("7d1de5eaf9b156d53208f033b5aa8122d2d2355d5e12292b121156cfdb4a529c");
    for (size_t i = 0; i < n; i++) {
        // Each key is derived from the one before and its index, with no random source, so every
        // run measures the same keys.
        x = x * 0x9e3779b9u + uint256(i);
        v.push_back(x);
    }
    return v;
}

void SaltedHash(benchmark::State& state)
{
    const std::vector<uint256> keys = MakeKeys(1024);
    const uint256 salt("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index (1024 becomes 0) and works because the key count is a power of
        // two; change both together.
        benchmark::DoNotOptimize(keys[i++ & 1023].GetSaltedHash(salt));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SaltedHash);

void CompareTo(benchmark::State& state)
{
    const std::vector<uint256> keys = MakeKeys(1024);
    size_t i = 0;
    for (auto _ : state) {
        // Compares neighbours; at 1023 the last key meets the first.
        benchmark::DoNotOptimize(keys[i & 1023].CompareTo(keys[(i + 1) & 1023]));
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompareTo);

void GetHex(benchmark::State& state)
{
    const uint256 v("7d1de5eaf9b156d53208f033b5aa8122d2d2355d5e12292b121156cfdb4a529c");
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.GetHex());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetHex);

void SetHex(benchmark::State& state)
{
    const std::string text = "7d1de5eaf9b156d53208f033b5aa8122d2d2355d5e12292b121156cfdb4a529c";
    uint256 v;
    for (auto _ : state) {
        v.SetHex(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetHex);

} // namespace
