// CountingAllocator.h - the kvstream test binary's operator new counts every allocation.
#pragma once

#include <cstdint>

// Allocations through operator new made by the calling thread since it started.
uint64_t allocationCount();
