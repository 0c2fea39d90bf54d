// PlanePgmWriter.cpp - planes as binary PGM files and as text dumps of their samples.
#include <cstdio>
#include <cstring>

#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/PlaneSampleAccess.h"

namespace {

// The PGM byte of pixel x of a 2-byte row for `format`.
uint8_t pgmByte(uint32_t format, const uint8_t* row, uint32_t x) {
  // Format 5 keeps the first byte of each pair, read as an unsigned byte and not as part of a
  // 16-bit sample.
  if (format == 5) return row[2 * x];
  const int v = readSample16(row, x);
  // These formats are shown by magnitude, so -40 is written as 40; in the others a negative sample
  // becomes 0.
  if (format == 37 || format == 20 || format == 21) return clampToByte(v < 0 ? -v : v);
  return clampToByte(v);
}

}  // namespace

int Plane::savePGM(const char* fileName) const {
  FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) return 0;
  std::fprintf(file, "P5\n%d %d\n%d\n", static_cast<int>(m_width), static_cast<int>(m_height), 255);
  // The header is already written at this point, so an unsupported pixel size leaves a file with a
  // header alone and returns 0.
  if (m_pixelSize != 1 && m_pixelSize != 2) {
    std::fclose(file);
    return 0;
  }
  LeakArray<uint8_t> line(m_width);
  for (uint32_t y = 0; y < m_height; ++y) {
    const uint8_t* row = m_rowTable[y];
    // Byte rows go out directly, limited to m_width so that the margin up to the pitch stays out
    // of the file.
    if (m_pixelSize == 1) {
      std::fwrite(row, 1, m_width, file);
      continue;
    }
    for (uint32_t x = 0; x < m_width; ++x) line[x] = pgmByte(m_format, row, x);
    std::fwrite(line.data(), 1, m_width, file);
  }
  // Closing flushes the buffered bytes, so a failure that shows up only then still gives 0.
  return std::fclose(file) == 0 ? 1 : 0;
}

int Plane::saveText(const char* fileName) const {
  FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) return 0;
  if (m_pixelSize == 1 || m_pixelSize == 2)
    for (uint32_t y = 0; y < m_height; ++y) {
      for (uint32_t x = 0; x < m_width; ++x)
        std::fprintf(file, "%d ", m_pixelSize == 1 ? int{m_rowTable[y][x]} : int{readSample16(m_rowTable[y], x)});
      std::fprintf(file, "\n");
    }
  std::fclose(file);
  return 1;
}
