// ProviderFiles.h - dumps of the provider's data for diagnosis: bitmaps of video frames and raw
// bytes, written to files.
//
// A bitmap file here is a 14-byte file header ("BM", file size, two zero words, pixel offset 58),
// the 40-byte information header, 4 zero bytes and the pixels. Failing to create or write the
// file raises the JFileSocket's JSysError (thrown by pointer); otherwise the writers answer true.
//
// Thread safety: none needed; each call works on its own file.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

class JStream;

namespace kvsec_provider {

// Creates or empties `fileName` and writes the bitmap file of `info` and `byteCount` pixel bytes.
bool writeBitmapFile(const StreamBitmapHeader& info, const char* fileName, const void* pixels, uint32_t byteCount);

// writeBitmapFile with a top-down information header of the given size and bit depth.
bool writeBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, const char* fileName, const void* pixels,
                 uint32_t byteCount);

// writeBitmapFile with the information header of the stream's description; false, and no file,
// when the stream has no description.
bool writeStreamBitmap(JStream& stream, const char* fileName, const void* pixels, uint32_t byteCount);

// Creates or empties `fileName` and writes the bytes.
bool writeRawFile(const char* fileName, const void* data, uint32_t byteCount);

}  // namespace kvsec_provider
