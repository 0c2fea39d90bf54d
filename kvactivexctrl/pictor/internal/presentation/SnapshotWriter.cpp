// SnapshotWriter.cpp - headers, palette and rows of a snapshot file.
#include "kvactivexctrl/pictor/internal/presentation/SnapshotWriter.h"

#include <cstring>
#include <memory>

#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// The catch site as the log's readers know it.
constexpr const char* kCatchFile = "kvactivexctrl\\pictor\\BitmapUtils";
constexpr int kCatchLine = 381;

constexpr int kWriteOnlyCreate = 2;

// A block from leakMalloc, released on every return.
struct LeakBlock {
  void* block = nullptr;
  ~LeakBlock() { leakFree(block); }
};

// The result of write is not examined; a JError it throws travels up to convertSnapshot.
void writeBytes(JFileSocket& file, const void* bytes, size_t length) {
  file.write(bytes, static_cast<int32_t>(length));
}

// One source row as 32-bit pixels (blue, green, red, unused).
const uint8_t* rowAsBgrx(const DibDescriptor& d, const uint8_t* source, bool yCbCr, uint8_t* scratch) {
  // Rows already in 32 bits are returned in place without a copy, so the result is valid only as
  // long as both source and scratch are.
  if (!yCbCr) return source;
  const int width = d.info.biWidth;
  // Clearing sets the unused bytes to 0 and covers an odd width: with 5 pixels the loop converts
  // two pairs and the last pixel stays black.
  std::memset(scratch, 0, static_cast<size_t>(width) * 4);
  for (int x = 0; x + 1 < width; x += 2) {
    // Two pixels share four bytes, so the pair starting at pixel 2 begins at byte 4 and both
    // halves use the same cb and cr.
    const uint8_t* pair = source + 2 * x;
    const BYTE cb = pair[1], cr = pair[3];
    for (int half = 0; half < 2; ++half) {
      const BYTE y = pair[2 * half];
      uint8_t* out = scratch + 4 * (x + half);
      out[0] = yCbToB(y, cb, cr);
      out[1] = yCbCrToG(y, cb, cr);
      out[2] = yCrToR(y, cb, cr);
    }
  }
  return scratch;
}

// Stores `width` 32-bit pixels at `bits` per pixel into `out`, which is zero.
void packRow(const uint8_t* pixels, int width, int bits, const RGBQUAD* palette, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = pixels + 4 * x;
    switch (bits) {
      case 32: std::memcpy(out + 4 * x, p, 4); break;
      case 24: std::memcpy(out + 3 * x, p, 3); break;
      case 16: {
        // Keeps the top five bits of each colour. Red 200, green 100, blue 50 become 25, 12 and 6,
        // which pack to 0x6586, stored as 0x86 then 0x65.
        const unsigned value = (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3;
        out[2 * x] = static_cast<uint8_t>(value);
        out[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
      }
      default: {
        // Blue goes in the lowest byte, the order nearestPaletteIndex expects.
        const uint32_t colour = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
        const unsigned index =
            static_cast<unsigned>(nearestPaletteIndex(palette, 1 << bits, colour)) & ((1u << bits) - 1);
        const int bit = x * bits;
        // OR keeps the pixels already placed in this byte: at 4 bits, indexes 5 and 9 give 0x50
        // and then 0x59. It relies on the row having been cleared.
        out[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
      }
    }
  }
}

// Writes the signature, header, palette and rows strictly in sequence, so all sizes are worked out
// before the first byte goes out. An unsupported bit count returns 0 with nothing written. The
// descriptor is only read; changes go to the header copy.
int writeSnapshot(JFileSocket& file, DibDescriptor& d, LeakBlock& greyPalette) {
  const int bits = static_cast<int>(d.bits);
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32) return 0;
  const bool doubled = (d.flags & kDibFieldDoubled) != 0;
  const int width = d.info.biWidth, height = d.info.biHeight;

  BMPImageHeader header{};
  header.Info = d.info;
  // Only the file's height doubles; the loop below still walks the source rows.
  if (doubled) header.Info.biHeight *= 2;
  const int64_t stride = snapshotRowStride(bits, width);
  const int entries = indexed ? 1 << bits : 0;
  const RGBQUAD* palette = nullptr;
  if (indexed) {
    // The caller's palette wins when both flags are set. A null palette falls back to grey
    // whatever the flags say.
    const bool buildGrey = (d.flags & kDibGreyPalette) != 0 && (d.flags & kDibOwnPalette) == 0;
    palette = buildGrey ? nullptr : d.palette;
    if (palette == nullptr) {
      greyPalette.block = leakMalloc(sizeof(RGBQUAD) * entries);
      if (greyPalette.block == nullptr) return 0;
      fillGreyPalette(static_cast<RGBQUAD*>(greyPalette.block), bits);
      palette = static_cast<const RGBQUAD*>(greyPalette.block);
    }
  }
  header.Info.biBitCount = static_cast<uint16_t>(bits);
  // Replaces the in-memory compression tag, which has no meaning in a file.
  header.Info.biCompression = 0;
  // Uses the doubled height: 288 source rows of stride 360 give 360 x 576 = 207360 bytes.
  header.Info.biSizeImage = static_cast<uint32_t>(stride * header.Info.biHeight);
  header.Info.biClrUsed = 0;
  header.Info.biClrImportant = 0;
  header.dwDataOffset = kBmpHeadersSize + 4 * entries;
  header.dwFileSize = header.Info.biSizeImage + header.dwDataOffset;
  header.dwReserved = 0;

  writeBytes(file, "BM", 2);
  writeBytes(file, &header, sizeof header);
  for (int i = 0; i < entries; ++i) {
    // The reserved byte is written as 0 whatever the palette holds.
    const uint8_t entry[4] = {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed, 0};
    writeBytes(file, entry, sizeof entry);
  }

  const bool rgb = d.info.biBitCount == 32;
  const bool yCbCr = d.info.biBitCount == 16 && d.info.biCompression == kDibPackedYCbCr;
  if (!rgb && !yCbCr) return 1;
  // Without a given pitch the rows are taken as packed: 360 pixels are 1440 bytes in 32 bits or
  // 720 in YCbCr.
  const int64_t pitch = (d.flags & kDibPitch) != 0 ? d.pitch : int64_t{rgb ? 4 : 2} * width;

  LeakBlock row, scratch;
  row.block = leakMalloc(static_cast<size_t>(stride));
  scratch.block = yCbCr ? leakMalloc(static_cast<size_t>(width) * 4) : nullptr;
  if (row.block == nullptr || (yCbCr && scratch.block == nullptr)) return 0;
  auto* out = static_cast<uint8_t*>(row.block);
  // Memory holds the top row first and the file the bottom row, so the source is walked backwards.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* pixels = rowAsBgrx(d, d.pixels + y * pitch, yCbCr, static_cast<uint8_t*>(scratch.block));
    // Needed for each row, because packRow merges indexed pixels with OR and the padding must be
    // 0.
    std::memset(out, 0, static_cast<size_t>(stride));
    packRow(pixels, width, bits, palette, out);
    writeBytes(file, out, static_cast<size_t>(stride));
    // The repeat matches the doubled height already written in the header.
    if (doubled) writeBytes(file, out, static_cast<size_t>(stride));
  }
  return 1;
}

}  // namespace

// Opens the file and turns a thrown JError into a 0 result. The system code is cleared first and
// filled only from a JSysError, so 0 with code 0 can also mean an unsupported bit count or refused
// memory.
int convertSnapshot(const char* path, DibDescriptor* descriptor, uint32_t* systemCode) {
  if (systemCode != nullptr) *systemCode = 0;
  LeakBlock greyPalette;
  std::unique_ptr<JFileSocket> file;
  try {
    file = std::make_unique<JFileSocket>(path, kWriteOnlyCreate, true);
    return writeSnapshot(*file, *descriptor, greyPalette);
  } catch (JError* error) {
    const auto* failure = dynamic_cast<JSysError*>(error);
    // Read before the error is passed to logCatch.
    if (systemCode != nullptr && failure != nullptr) *systemCode = failure->code;
    logCatch(error, kCatchFile, kCatchLine);
    return 0;
  }
}
