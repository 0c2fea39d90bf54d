// EmptySubbandBlock.h - the fixed block the packer writes for a subband it leaves out.
//
// Each is a bin-width-0 block coding the whole subband as zero runs, chosen by the subband's
// place; the caller writes the separator after it.
//
// Thread safety: constant tables.
#pragma once

#include <cstdint>

struct EmptySubbandBlock {
  const uint32_t* words;
  int32_t count;
};

// REQUIRES: 0 <= place <= 41.
EmptySubbandBlock emptySubbandBlock(int32_t place);
