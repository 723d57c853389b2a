// Copyright (c) The ZELQuent developers
// Distributed under the MIT software license.

#include "textformat.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Shaped like a busy log line: a few strings and integers.
const char* const LOG_LINE_FORMAT = "received: %s (%u bytes) peer=%d height=%d hash=%s\n";
const std::string COMMAND = "inv";
const std::string HASH_TEXT = "000000000000a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f607182930";

void TextFormatLogLine(benchmark::State& state)
{
    uint32_t nBytes = 1234;
    int nPeer = 17;
    int nHeight = 1000000;
    for (auto _ : state) {
        std::string str = FormatToString(LOG_LINE_FORMAT, COMMAND, nBytes, nPeer, nHeight, HASH_TEXT);
        benchmark::DoNotOptimize(str);
        // The height changes each time, so no two iterations format the same text.
        ++nHeight;
    }
}

// The baseline for TextFormatLogLine: same values, same layout, and a std::string at the end so
// that both pay for building one. The literal repeats LOG_LINE_FORMAT and has to change with it,
// or the two timings stop being comparable.
void SnprintfLogLine(benchmark::State& state)
{
    uint32_t nBytes = 1234;
    int nPeer = 17;
    int nHeight = 1000000;
    for (auto _ : state) {
        char buf[256];
        const int n = std::snprintf(buf, sizeof(buf), "received: %s (%u bytes) peer=%d height=%d hash=%s\n",
                                    COMMAND.c_str(), nBytes, nPeer, nHeight, HASH_TEXT.c_str());
        // n leaves out the terminator: 120 for the first line, so the copy stays within the 256
        // bytes of buf.
        std::string str(buf, n);
        benchmark::DoNotOptimize(str);
        ++nHeight;
    }
}

BENCHMARK(TextFormatLogLine);
BENCHMARK(SnprintfLogLine);

} // namespace
