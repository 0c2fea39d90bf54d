// BmpWriter.cpp - planes into 24-bit and 8-bit grey BMP files.
#include "kvapi/KVKBase/BmpWriter.h"

#include <cstdint>
#include <cstring>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Writes a plane as an uncompressed BMP: signature and header, a grey palette for 8-bit planes,
// then the rows from bottom to top. Format 3 is stored as 24-bit colour, and any other format is
// accepted only with one byte per pixel. Write errors are not checked call by call but gathered
// once at the end from the stream's error state.
constexpr uint32_t kPlaneBgr = 3;

}  // namespace

void writeBMPHeader(FILE* file, const BMPImageHeader* header, bool verbose) {
  std::fwrite("BM", 1, 2, file);
  std::fwrite(header, sizeof *header, 1, file);
  if (verbose) {
    std::printf("Size of BMP Image Header: %d\n", static_cast<int>(sizeof *header));
    std::fflush(stdout);
    dumpBMPHeader(*header);
  }
}

int savePlaneAsBMP(const Plane* plane, const char* fileName, bool verbose) {
  const bool colour = plane->getFormat() == kPlaneBgr;
  if (!colour && plane->getPixelSize() != 1) {
    std::fprintf(
        stderr,
        "[savePlaneAsBMP]: Input plane not in appropriate format (PLANE_BGR or any 8-bit format). Returning.\n");
    return -1;
  }
  if (verbose) std::printf("Output Image Filename: %s\n", fileName);
  const int width = static_cast<int>(plane->getWidth()), height = static_cast<int>(plane->getHeight());
  BMPImageHeader header;
  const int row = fillBMPHeader(&header, width, height, colour);
  auto* line = static_cast<uint8_t*>(leakMalloc(static_cast<size_t>(row)));
  if (line == nullptr) {
    std::fprintf(stderr, "[savePlaneAsBMP]: cannot allocate memory for pLine[%d]. Returning.\n", row);
    return -3;
  }
  // Only the pixel bytes are overwritten for each row, so the padding at its end stays zero in the
  // file.
  std::memset(line, 0, static_cast<size_t>(row));
  // The buffer is obtained first, so running out of memory does not truncate an existing file.
  FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "[savePlaneAsBMP]: cannot open file: '%s' for writing. Returning.\n", fileName);
    leakFree(line);
    return -2;
  }
  writeBMPHeader(file, &header, verbose);
  if (!colour)
    for (int i = 0; i < 256; ++i) {
      // Entry i is the grey (i, i, i), so a sample of 200 shows as grey 200. The 256 entries of
      // four bytes take 1024 bytes between header and pixels.
      const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
      std::fwrite(entry, 1, 4, file);
    }
  const size_t pixelBytes = static_cast<size_t>(colour ? 3 * width : width);
  // BMP rows with a positive height run bottom to top, so the last plane row is written first.
  for (int y = height - 1; y >= 0; --y) {
    std::memcpy(line, plane->getRow(y), pixelBytes);
    std::fwrite(line, 1, static_cast<size_t>(row), file);
  }
  // The error state has to be read before fclose ends the stream. Closing can fail as well, when
  // buffered data cannot be written, so both results count. On failure the incomplete file stays
  // on disk.
  const bool written = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  leakFree(line);
  if (!written || !closed) {
    std::fprintf(stderr, "[savePlaneAsBMP]: cannot write file: '%s'. Returning.\n", fileName);
    return -2;
  }
  return 1;
}

int Plane::saveBMP(const char* fileName) const { return savePlaneAsBMP(this, fileName, false); }
