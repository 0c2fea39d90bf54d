// AlignedMemory.h - buffers for unbuffered transfers: the sector size, heap blocks at any
// power-of-two alignment, and committed pages.
//
// Thread safety: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// 512: the unit that sizes, positions and buffer addresses of unbuffered files are multiples of.
// A constant; the volume is not asked.
uint32_t getSectorSize();

// A heap block of `size` bytes whose address is a multiple of `alignment`; null when the heap has
// no room. Release it with alignedFree (null is ignored). REQUIRES: alignment is a power of two.
void* alignedAlloc(size_t size, size_t alignment);
void alignedFree(void* pointer);

// Committed, zeroed, read-write pages at a page boundary: `size` rounded up to a multiple of
// `alignment` when that is at least 4096, else of 4096. Null on failure, nothing raised. Release
// it with pageFree.
void* pageAlloc(size_t size, size_t alignment);
void pageFree(void* pointer);
