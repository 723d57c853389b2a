#ifndef ZELQUENT_BENCH_GMP_ALLOCATORS_H
#define ZELQUENT_BENCH_GMP_ALLOCATORS_H

// The benchmark binary runs with the daemon's wiping GMP allocator (bench_main.cpp
// installs it first). A benchmark may switch to GMP's own functions for a while to
// measure what the wiping costs: both allocate with malloc, so blocks made under one are
// released correctly by the other.
void UseDefaultGmpAllocator();
void UseWipingGmpAllocator();

#endif // ZELQUENT_BENCH_GMP_ALLOCATORS_H
