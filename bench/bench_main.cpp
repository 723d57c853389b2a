/*
 * Runs the registered benchmarks with GMP's wiping allocator in place, and lets a benchmark switch
 * to GMP's own allocation functions and back.
 */
#include "gmp_allocators.h"
#include "zerocoin/gmpallocator.h"

#include <benchmark/benchmark.h>

#include <gmp.h>

namespace
{
// Saved by main before the wiping functions go in; read any later, GMP would report those instead.
void* (*defaultAllocate)(size_t);
void* (*defaultReallocate)(void*, size_t, size_t);
void (*defaultFree)(void*, size_t);
} // namespace

void UseDefaultGmpAllocator()
{
    mp_set_memory_functions(defaultAllocate, defaultReallocate, defaultFree);
}

void UseWipingGmpAllocator()
{
    InstallWipingGmpAllocator();
}

int main(int argc, char** argv)
{
    // As the daemon: GMP wipes what it releases before any number exists.
    mp_get_memory_functions(&defaultAllocate, &defaultReallocate, &defaultFree);
    InstallWipingGmpAllocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
