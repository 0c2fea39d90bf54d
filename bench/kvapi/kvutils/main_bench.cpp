// main_bench.cpp - the one main of kvutils_bench; every *_bench.cpp of the folder registers its cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
