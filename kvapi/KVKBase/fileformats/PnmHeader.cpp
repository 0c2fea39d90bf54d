// PnmHeader.cpp - reading the header of PGM and PPM files.
#include "kvapi/KVKBase/fileformats/PnmHeader.h"

#include <cstdint>

namespace {

// Reads the text header of a PNM file in steps, token first and then the numbers, and checks the
// sizes before they are used. The limit is inclusive.
constexpr uint64_t kMaxSampleBytes = uint64_t{1} << 30;

bool skipLine(FILE* file, char (&line)[512]) { return std::fgets(line, sizeof line, file) != nullptr; }

}  // namespace

bool readPnmMagic(FILE* file, char (&token)[512]) { return std::fscanf(file, "%511s", token) == 1; }

bool readPnmSizes(FILE* file, int* width, int* height, int* maximum, bool fromLine) {
  if (std::fscanf(file, "%d %d %d", width, height, maximum) == 3) return true;
  char line[512];
  if (!skipLine(file, line)) return false;
  // The failed scan stopped at the first character that is no number, so the skip dropped the rest
  // of that line.
  if (std::fscanf(file, "%d %d %d", width, height, maximum) == 3) return true;
  if (!fromLine || !skipLine(file, line)) return false;
  return std::sscanf(line, "%d %d %d", width, height, maximum) == 3;
}

bool pnmSizesPlausible(int width, int height, int bytesPerPixel) {
  // Widening to 64 bits matters: 65536 x 65536 would wrap to 0 in 32.
  return width >= 1 && height >= 1 && uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel) <= kMaxSampleBytes;
}
