// ProviderFiles.cpp - the bitmap and raw dumps.
#include "surveillance/KVService/SecurityProvider/Common/ProviderFiles.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace kvsec_provider {

namespace {

constexpr int kCreateForWriting = 2;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
// 14 + 40 + 4 = 58, the offset where the pixels begin; it must match the number of bytes
// bitmapPrefix pushes.
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + 4;

// Writes the low byte first, as bitmap files require, whatever the machine's byte order: 0x1234
// becomes 34 12. Bits above the lowest 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFFu);
  put16(out, value >> 16);
}

// The file header, the information header and the 4 zero bytes before the pixels.
std::vector<uint8_t> bitmapPrefix(const StreamBitmapHeader& info, uint32_t byteCount) {
  std::vector<uint8_t> out;
  out.reserve(kPixelOffset);
  out.push_back('B');
  out.push_back('M');
  // The size field covers the whole file: 100 pixel bytes give 158.
  put32(out, byteCount + kPixelOffset);
  put16(out, 0);
  put16(out, 0);
  put32(out, kPixelOffset);
  put32(out, info.biSize);
  put32(out, static_cast<uint32_t>(info.biWidth));
  // The cast keeps the sign bits, so a height of -480 is stored as 0xFFFFFE20 and reads back as
  // -480.
  put32(out, static_cast<uint32_t>(info.biHeight));
  put16(out, info.biPlanes);
  put16(out, info.biBitCount);
  put32(out, info.biCompression);
  put32(out, info.biSizeImage);
  put32(out, static_cast<uint32_t>(info.biXPelsPerMeter));
  put32(out, static_cast<uint32_t>(info.biYPelsPerMeter));
  put32(out, info.biClrUsed);
  put32(out, info.biClrImportant);
  // These 4 bytes fill the gap between the information header and the pixel offset of 58.
  put32(out, 0);
  return out;
}

void writeAll(JFileSocket& file, const void* data, uint32_t byteCount) {
  // With no bytes the write is skipped, but the caller has already created the file, so an empty
  // file remains. The count must fit a signed 32-bit value.
  if (byteCount != 0) file.write(data, static_cast<int32_t>(byteCount));
}

}  // namespace

bool writeBitmapFile(const StreamBitmapHeader& info, const char* fileName, const void* pixels, uint32_t byteCount) {
  JFileSocket file(fileName, kCreateForWriting, false);
  const std::vector<uint8_t> prefix = bitmapPrefix(info, byteCount);
  writeAll(file, prefix.data(), static_cast<uint32_t>(prefix.size()));
  writeAll(file, pixels, byteCount);
  return true;
}

bool writeBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, const char* fileName, const void* pixels,
                 uint32_t byteCount) {
  // Zeroing leaves the compression field at 0, meaning uncompressed pixels, for which an image
  // size of 0 is allowed.
  StreamBitmapHeader info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = width;
  // A negative height marks the rows as stored top to bottom; a positive one would show the same
  // pixels upside down.
  info.biHeight = -height;
  info.biPlanes = 1;
  info.biBitCount = bitsPerPixel;
  return writeBitmapFile(info, fileName, pixels, byteCount);
}

bool writeStreamBitmap(JStream& stream, const char* fileName, const void* pixels, uint32_t byteCount) {
  // The description is released with free, not delete, on every way out, including when writing
  // the file throws.
  const std::unique_ptr<StreamInfo, decltype(&std::free)> info(stream.getStreamInfo(), &std::free);
  // This check comes before the file is opened, so an existing file of that name is not emptied
  // when there is no description.
  if (!info) return false;
  writeBitmapFile(info->video.bmi, fileName, pixels, byteCount);
  return true;
}

bool writeRawFile(const char* fileName, const void* data, uint32_t byteCount) {
  JFileSocket file(fileName, kCreateForWriting, false);
  writeAll(file, data, byteCount);
  return true;
}

}  // namespace kvsec_provider
