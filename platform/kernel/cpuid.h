// cpuid.h - processor identification through the CPUID instruction, leaves 0 and 1.
//
// Thread safety: QueryCpuId may be called from any thread.
#pragma once

#include "platform/kernel/base/types.h"

struct CpuIdAnswers {
  DWORD highestLeaf;  // EAX of leaf 0
  char vendor[13];    // EBX, EDX, ECX of leaf 0, terminated
  DWORD signature;    // EAX of leaf 1: stepping, model (bits 4-7), family (bits 8-11), ...
  DWORD features;     // EDX of leaf 1
};

// Leaf 0, then leaf 1 when the highest leaf is not 0 (signature and features are 0 otherwise).
// A processor without the instruction answers zeros and an empty vendor. Tests may force the
// answers (cpuid_test_hooks.h).
CpuIdAnswers QueryCpuId();
