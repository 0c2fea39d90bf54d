// cpuSimdLevel.h - the processor's SIMD level for the post filter: 0 none, 1 SSE, 2 SSE2.
//
// Level 2: family 15 with SSE2 and SSE state saved by the system; 1: family 15 with SSE2 but no
// saved state, or family 6 with FXSR, SSE and saved state; 0 otherwise.
//
// Thread safety: classified on the first call and kept; concurrent first calls store the same value.
#pragma once

#include <cstdint>

int cpuSimdLevel();

// The classification from a signature word, a feature word and whether the system saves the SSE
// registers.
int classifySimdLevel(uint32_t signature, uint32_t features, bool sseStateSaved);
