// FileAttributes.h - the 8-byte block of recording attributes that a media file carries.
//
// Writers copy their caller's block into their FileInfo (FileOutput::begin) and store it in the
// file; readers fill it from the file. The layout is the stored one: three bytes, one byte of
// alignment, a signed 32-bit word, little-endian.
//
// Thread safety: a plain value; its owner guards it.
#pragma once

#include <cstdint>

struct FileAttributes {
  uint8_t allowRecording = 1;
  uint8_t original = 1;
  uint8_t crc = 0;
  uint8_t alignment = 0;
  int32_t scrambling = -1;
};

static_assert(sizeof(FileAttributes) == 8);
