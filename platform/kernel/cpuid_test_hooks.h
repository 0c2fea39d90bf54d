// cpuid_test_hooks.h - seam for tests only: the answers QueryCpuId gives.
//
// Product code never includes this header.
#pragma once

#include "platform/kernel/cpuid.h"

namespace kvtest {

// From now on QueryCpuId returns a copy of `*answers`; null returns to the real instruction.
void forceCpuIdAnswers(const CpuIdAnswers* answers);

}  // namespace kvtest
