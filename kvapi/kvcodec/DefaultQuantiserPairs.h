// DefaultQuantiserPairs.h - the quantiser pairs a decoder starts with, by block.
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/QuantiserPair.h"

extern const QuantiserPair kDefaultQuantiserPairs[kFrameBlockCount];
