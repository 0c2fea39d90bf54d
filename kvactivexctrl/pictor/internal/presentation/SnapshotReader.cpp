// SnapshotReader.cpp - headers, palette and rows of a BMP file into memory.
#include "kvactivexctrl/pictor/internal/presentation/SnapshotReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Loads a BMP into memory in stages: signature and header, palette, size checks, then rows. Sizes
// are checked against the limit and the file length before pixel memory is taken. File and blocks
// sit in owning pointers until the end, so each early return cleans up and the descriptor receives
// its buffers only on success.
constexpr int64_t kMaxPixelBytes = int64_t{1} << 30;
constexpr int64_t kFileHeaderSize = 14;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Matches leakMalloc and leakCalloc; the caller must release the handed-over blocks the same way.
struct LeakFree {
  void operator()(void* block) const { leakFree(block); }
};
template <class T>
using LeakPtr = std::unique_ptr<T, LeakFree>;

bool readExactly(FILE* file, void* buffer, size_t length) { return std::fread(buffer, 1, length, file) == length; }

int64_t fileSize(FILE* file) {
  // Moves the position to the end, so loadBmp seeks again before reading rows. A result of -1
  // fails its length check.
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);  // the C runtime's own type
  return size;
}

// One file row of `width` pixels into 32-bit pixels.
void expandRow(const uint8_t* in, int width, int bits, const RGBQUAD* palette, uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    switch (bits) {
      case 32: std::memcpy(out, in + 4 * x, 4); break;
      case 24:
        std::memcpy(out, in + 3 * x, 3);
        out[3] = 0;
        break;
      case 16: {
        // The low byte comes first, with five bits per colour. 0x7FFF expands to 248 in each
        // colour, not 255.
        const unsigned value = in[2 * x] | in[2 * x + 1] << 8;
        out[0] = static_cast<uint8_t>((value & 31) * 8);
        out[1] = static_cast<uint8_t>(((value >> 5) & 31) * 8);
        out[2] = static_cast<uint8_t>(((value >> 10) & 31) * 8);
        out[3] = 0;
        break;
      }
      default: {
        const int bit = x * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 is the upper half of
        // byte 1 (shift 4) and pixel 3 the lower half (shift 0).
        const unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        out[0] = palette[index].rgbBlue;
        out[1] = palette[index].rgbGreen;
        out[2] = palette[index].rgbRed;
        out[3] = 0;
      }
    }
  }
}

}  // namespace

int loadBmp(const char* path, DibDescriptor* d) {
  // Cleared up front so that failing returns leave null pointers. Old buffers are not freed here,
  // so the caller must have released them.
  d->palette = nullptr;
  d->pixels = nullptr;
  d->pitch = 0;
  File file(std::fopen(path, "rb"));
  if (!file) return 0;
  char signature[2];
  BMPImageHeader header;
  // The header structure starts after the two signature bytes, so those are read separately.
  if (!readExactly(file.get(), signature, 2) || signature[0] != 'B' || signature[1] != 'M' ||
      !readExactly(file.get(), &header, sizeof header))
    return 0;
  BMPInfo info = header.Info;
  const int bits = info.biBitCount;
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32) return 0;
  const int width = info.biWidth, height = info.biHeight;
  // This also turns away top-down files, which store a negative height.
  if (width < 1 || height < 1) return 0;

  // The palette follows the information header, whatever its length.
  const int64_t headersEnd = kFileHeaderSize + std::max<int64_t>(sizeof(BMPInfo), info.biSize);
  const int entries = indexed ? 1 << bits : 0;
  // For 8 bits and a 40-byte information header this is 14 + 40 + 1024 = 1078, the lowest pixel
  // offset accepted.
  const int64_t consumed = headersEnd + int64_t{4} * entries;
  if (header.dwDataOffset < consumed) return 0;
  LeakPtr<RGBQUAD> palette;
  if (indexed) {
    palette.reset(static_cast<RGBQUAD*>(leakMalloc(sizeof(RGBQUAD) * entries)));
    if (!palette || std::fseek(file.get(), static_cast<long>(headersEnd), SEEK_SET) != 0 ||
        !readExactly(file.get(), palette.get(), sizeof(RGBQUAD) * entries))
      return 0;
    info.biClrUsed = 0;
    info.biClrImportant = 0;
  }

  const bool expand = (d->flags & kDibExpand32) != 0;
  const int64_t stride = snapshotRowStride(bits, width);
  // Bytes that carry pixels, without padding: 10 pixels of 1 bit need 2 bytes in a stride of 4.
  const int64_t rowBytes = indexed ? (int64_t{bits} * width + 7) / 8 : int64_t{bits / 8} * width;
  const int64_t pitch = expand ? int64_t{4} * width : stride;
  if (pitch * height > kMaxPixelBytes || stride * height > kMaxPixelBytes) return 0;
  // The last row may lack its padding. A 5 x 2 file of 24 bits with offset 54 needs 54 + 16 + 15 =
  // 85 bytes, not 86.
  if (header.dwDataOffset + stride * (height - 1) + rowBytes > fileSize(file.get())) return 0;

  // Zeroed memory gives the padding its 0 bytes, since only rowBytes of each row are copied.
  LeakPtr<uint8_t> pixels(static_cast<uint8_t*>(leakCalloc(static_cast<size_t>(pitch * height), 1)));
  LeakPtr<uint8_t> row(static_cast<uint8_t*>(leakMalloc(static_cast<size_t>(stride))));
  if (!pixels || !row || std::fseek(file.get(), static_cast<long>(header.dwDataOffset), SEEK_SET) != 0) return 0;
  for (int k = 0; k < height; ++k) {
    const size_t length = static_cast<size_t>(k + 1 < height ? stride : rowBytes);
    if (!readExactly(file.get(), row.get(), length)) return 0;
    // The file's first row is the picture's bottom one, so row 0 lands at height - 1.
    uint8_t* out = pixels.get() + (height - 1 - k) * pitch;
    if (expand)
      expandRow(row.get(), width, bits, palette.get(), out);
    else
      std::memcpy(out, row.get(), static_cast<size_t>(rowBytes));
  }

  if (expand) info.biBitCount = 32;
  // Counts pixels without row padding: 5 x 2 at 24 bits gives 30, though the buffer holds 32
  // bytes.
  info.biSizeImage = static_cast<uint32_t>((int64_t{info.biBitCount} * height * width + 7) / 8);
  d->info = info;
  d->bits = static_cast<uint32_t>(bits);
  d->flags |= kDibPitch | (indexed ? kDibOwnPalette : 0);
  d->pitch = static_cast<int32_t>(pitch);
  // Ownership passes only here, after the last step that can fail.
  d->palette = palette.release();
  d->pixels = pixels.release();
  return 1;
}
