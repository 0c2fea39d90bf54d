// VlcEncode.h - block entropy encoders: quantised levels into coded data, and their bit writer.
//
// Output is an array of 32-bit words filled most significant bit first; a bit position counts
// from the top bit of the first word. Levels are scanned row by row with one zero-run counter that
// carries across rows; every run, including one that reaches the block's end, is written (runs
// beyond the largest range as several runs, largest first). After the last symbol 32 one bits
// are written without moving the position.
//
//   vlcEncodeLowpass   vlcTable0 (kinds 0x81, 0x82)
//   vlcEncodeDetailA   vlcTable1l (kind 0x84)
//   vlcEncodeDetailB   vlcTable1c (kind 0x83)
//
// A detail level beyond +-8736 prints "overflow : %d [8736]\n" on standard output and is written
// as +-8736. Returns the number of words holding coded bits (the smallest count that covers the
// position after the last symbol). Bits before `startBit` are kept.
// REQUIRES: room for the returned count plus two words; the encoders do not check the size.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

// Writes the left-aligned 32-bit `bits` at `position`: word position / 32 keeps its first
// position % 32 bits and receives the rest of the word from `bits`; the next word is overwritten
// with the remaining bits of `bits` followed by zeros.
void putBits(uint32_t* words, uint32_t position, uint32_t bits);

uint32_t vlcEncodeLowpass(uint32_t* words, uint32_t startBit, const int16_t* levels, int32_t width, int32_t height,
                          int32_t pitch);
uint32_t vlcEncodeDetailA(uint32_t* words, uint32_t startBit, const int16_t* levels, int32_t width, int32_t height,
                          int32_t pitch);
uint32_t vlcEncodeDetailB(uint32_t* words, uint32_t startBit, const int16_t* levels, int32_t width, int32_t height,
                          int32_t pitch);
