// Fill_sse2.h - fills a buffer with one byte value using non-temporal 16-byte stores.
//
// REQUIRES: `destination` 16-byte aligned; `count` 0 or a multiple of 64.
// Thread safety: reentrant.
#pragma once

#include <cstdint>

void sse2Fill(int8_t value, void* destination, uint32_t count);
