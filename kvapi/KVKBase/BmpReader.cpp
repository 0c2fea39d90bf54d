// BmpReader.cpp - BMP files into planes and bitmaps.
#include "kvapi/KVKBase/BmpReader.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/Plane.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Reads a BMP file into a new plane or bitmap through one template, readBMP, whose overloaded
// helpers makeTarget and store hold what differs between the two. The header is read and checked
// against the file's real length before any pixel memory is requested. Rows then pass through a
// line buffer into the target's first plane, and the caller's pointer is changed only once all
// rows are done.
constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;

// Closes the file on each way out of readBMP, including the early error returns.
struct FileCloser {
  FILE* file;
  ~FileCloser() { std::fclose(file); }
};

struct LineBuffer {
  uint8_t* bytes;
  ~LineBuffer() { leakFree(bytes); }
};

// Measures by seeking to the end, then restores the position. An offset at or past the end gives
// 0, so a header pointing there fails the size check.
uint64_t bytesAfter(FILE* file, uint32_t offset) {
  const long here = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return end > static_cast<long>(offset) ? static_cast<uint64_t>(end) - offset : 0;
}

// Sizes that the file can hold: positive, bounded, with the rows of its own depth inside the file.
bool plausible(const BMPImageHeader& h, FILE* file) {
  if (h.Info.biWidth < 1 || h.Info.biHeight < 1) return false;
  const uint64_t width = static_cast<uint64_t>(h.Info.biWidth), height = static_cast<uint64_t>(h.Info.biHeight);
  // Rows are padded to a multiple of four bytes: a colour row of width 5 has 15 bytes, and (15 +
  // 3) / 4 * 4 = 16.
  const uint64_t readRow = ((h.Info.biBitCount > 8 ? 3 : 1) * width + 3) / 4 * 4;
  // The limit also keeps readBMP's int arithmetic in range: with at least one row, 3 * width
  // cannot exceed 2^30.
  if (readRow * height > kMaxPixelBytes) return false;
  // At least one bit per pixel, so that a small file cannot claim a huge picture.
  const uint64_t bits = h.Info.biBitCount > 0 ? h.Info.biBitCount : 1;
  // The same padding counted in bits: width 10 at 1 bit gives (10 + 31) / 32 * 4 = 4 bytes.
  const uint64_t fileRow = (bits * width + 31) / 32 * 4;
  return fileRow * height <= bytesAfter(file, h.dwDataOffset);
}

// What a reader makes: the target's first plane receives the rows.
template <typename Target>
struct Made {
  // The object handed to the caller. For a plane both pointers are the same; for a bitmap, rows
  // points to a plane reached through it.
  Target* target;
  Plane* rows;
};

// The unnamed pointer is always passed as null; its type alone selects the overload.
Made<Plane> makeTarget(Plane*, bool colour, int width, int height, uint32_t row) {
  Plane* plane =
      Plane::allocConstruct(colour ? 3 : 10, static_cast<uint32_t>(width), static_cast<uint32_t>(height), row);
  return {plane, plane};
}

Made<Bitmap> makeTarget(Bitmap*, bool colour, int width, int height, uint32_t row) {
  auto* bitmap = new Bitmap(colour ? BITMAP_BGR24 : BITMAP_NB8, static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height), row, true, 0, 0);
  return {bitmap, bitmap->getPlane(0)};
}

void store(Plane** result, Plane* plane) { *result = plane; }

void store(Bitmap** result, Bitmap* bitmap) {
  // Reached only after a successful read, so a failed one leaves the old bitmap in place. *result
  // must be null or a bitmap that may be deleted, not an uninitialised pointer.
  delete *result;
  *result = bitmap;
}

template <typename Target>
int readBMP(const char* tag, const char* fileName, Target** result, bool verbose) {
  FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "[%s]: cannot open file '%s'. Returning.\n", tag, fileName);
    return -2;
  }
  FileCloser closer{file};
  if (verbose) {
    if constexpr (std::is_same_v<Target, Bitmap>)
      std::printf("Filename: %s\n", fileName);
    else
      std::fprintf(stderr, "Filename: %s opened for reading.\n", fileName);
  }
  BMPImageHeader header;
  if (readBMPHeader(file, &header, verbose) < 0) {
    std::fprintf(stderr, "[%s]: Header of %s could not be read correctly. Returning.\n", tag, fileName);
    return -1;
  }
  if (!plausible(header, file)) {
    std::fprintf(stderr, "[%s]: Header of %s gives sizes that the file does not hold. Returning.\n", tag, fileName);
    return -1;
  }
  const bool colour = header.Info.biBitCount > 8;
  if (verbose) std::fprintf(stderr, colour ? "Color image.\n" : "Gray image.\n");
  const int width = header.Info.biWidth, height = header.Info.biHeight;
  const uint32_t row = static_cast<uint32_t>(((colour ? 3 * width : width) + 3) / 4 * 4);
  LineBuffer line{static_cast<uint8_t*>(leakMalloc(row))};
  if (line.bytes == nullptr) {
    std::fprintf(stderr, "[%s]: cannot allocate memory for pLine[%u]. Returning.\n", tag, row);
    return -3;
  }
  // If the first read is short, the unread part of the row becomes zeros instead of leftover
  // memory.
  std::memset(line.bytes, 0, row);
  Made<Target> made{nullptr, nullptr};
  // An allocation failure becomes code -3; the file and the line buffer are released by their
  // guards.
  try {
    made = makeTarget(static_cast<Target*>(nullptr), colour, width, height, row);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "[%s]: cannot allocate memory for plane. Returning.\n", tag);
    return -3;
  }
  // The jump to the data offset passes over a palette, if there is one.
  std::fseek(file, static_cast<long>(header.dwDataOffset), SEEK_SET);
  for (int i = 0; i < height; ++i) {
    // A short read keeps what the buffer held before.
    if (std::fread(line.bytes, 1, row, file) != row) std::clearerr(file);
    // The file's first row is the bottom one: with height 3, i = 0 fills row 2. The whole padded
    // row is copied, which is why the plane was made with row as its pitch.
    std::memcpy(made.rows->getRow(height - 1 - i), line.bytes, row);
  }
  store(result, made.target);
  return 1;
}

}  // namespace

int readBMPHeader(FILE* file, BMPImageHeader* header, bool verbose) {
  char signature[2] = {};
  if (std::fread(signature, 1, 2, file) != 2 || signature[0] != 'B' || signature[1] != 'M') {
    std::fprintf(stderr, "[readBMPHeader]: input file is not in BMP format. Returning\n");
    return -1;
  }
  // The bytes go straight into the struct, so its layout must match the file's field by field.
  if (std::fread(header, sizeof *header, 1, file) != 1) {
    std::fprintf(stderr, "[readBMPHeader]: input file ends within the BMP header. Returning\n");
    return -1;
  }
  if (verbose) dumpBMPHeader(*header);
  return 1;
}

int readBMP2Plane(const char* fileName, Plane** result, bool verbose) {
  return readBMP("readBMP2Plane", fileName, result, verbose);
}

int readBMP2Bitmap(const char* fileName, Bitmap** result, bool verbose) {
  return readBMP("readBMP2Bitmap", fileName, result, verbose);
}

// The caller owns the returned plane. Any failure gives null, and the error code is dropped.
Plane* Plane::loadBMP(const char* fileName) {
  Plane* plane = nullptr;
  if (readBMP2Plane(fileName, &plane, false) == 1) return plane;
  delete plane;
  return nullptr;
}
