// js_block.h - the description of one piece of stream chunk memory.
//
// Six words whose meaning belongs to the provider that made the block, except word 1: the address
// of the chunk's bytes, 0 when the block has no memory. The words are pointer-sized because
// providers keep process addresses in them (the heap pair keeps the address to free in word 2).
// Blocks are passed and stored by value.
//
// Thread safety: a plain value; the chunk buffer (js_buffer.h) says who may touch a slot's block.
#pragma once

#include <cstdint>

struct js_block {
  uintptr_t word[6];

  uint8_t* address() const { return reinterpret_cast<uint8_t*>(word[1]); }
};
