// FrameBlockSearch.h - finding the next block descriptor of a frame after a decoded block.
//
// A reader resynchronises on a 0xFFFFFFFF separator followed by a word whose top byte is a block
// kind or the end mark 0xC0. Only pairs that end before the frame's last word are examined, except
// that the last two words count when they are a separator and the empty-block descriptor.
//
// Thread safety: reentrant; reads only the frame it is given.
#pragma once

#include <cstdint>

// Index of the next descriptor, searching pairs from word `start` on; -1 when no pair is found
// or the pair's second word has the end mark 0xC0 as its top byte (the frame ends there).
// Reads only words start .. length - 1. REQUIRES: 0 <= start.
int32_t findNextBlock(const uint32_t* frame, int32_t length, int32_t start);
