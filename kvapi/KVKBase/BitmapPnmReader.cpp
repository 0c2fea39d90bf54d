// BitmapPnmReader.cpp - binary PPM files into R, G, B bitmaps and PGM files into grey bitmaps.
//
// Both readers return null for a file that cannot be opened, a wrong magic, a header without its
// three numbers, or implausible sizes (PnmHeader.h). Short pixel data leaves the rest zero. A PGM
// whose magic is "P2" holds its samples as decimal text and is read so, each clamped to 0..255.
#include <cstring>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/fileformats/PnmHeader.h"

namespace {

Bitmap* readPixels(FILE* file, uint32_t format, int width, int height, size_t rowBytes) {
  auto* bitmap = new Bitmap(format, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, true);
  Plane& plane = *bitmap->getPlane(0);
  for (int y = 0; y < height; ++y)
    if (std::fread(plane.getRow(y), 1, rowBytes, file) != rowBytes) break;
  return bitmap;
}

Bitmap* readTextSamples(FILE* file, int width, int height) {
  auto* bitmap = new Bitmap(BITMAP_NB8, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, true);
  Plane& plane = *bitmap->getPlane(0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int v = 0;
      if (std::fscanf(file, "%d", &v) != 1) return bitmap;
      plane.getRow(y)[x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return bitmap;
}

}  // namespace

Bitmap* Bitmap::readPPM(const char* filename) {
  FILE* file = std::fopen(filename, "rb");
  if (file == nullptr) return nullptr;
  PnmFileCloser closer{file};
  char magic[512];
  int width = 0, height = 0, maximum = 0;
  if (!readPnmMagic(file, magic) || std::strncmp(magic, "P6", 2) != 0) return nullptr;
  if (!readPnmSizes(file, &width, &height, &maximum, true) || !pnmSizesPlausible(width, height, 3)) return nullptr;
  std::fgetc(file);
  return readPixels(file, BITMAP_RGB24, width, height, 3 * size_t(width));
}

Bitmap* Bitmap::readPGM(const char* filename) {
  FILE* file = std::fopen(filename, "rb");
  if (file == nullptr) {
    std::printf("%s could not be opened. Returning.\n", filename);
    std::fflush(stdout);
    return nullptr;
  }
  PnmFileCloser closer{file};
  char magic[512];
  int width = 0, height = 0, maximum = 0;
  if (!readPnmMagic(file, magic) || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '2')) return nullptr;
  if (!readPnmSizes(file, &width, &height, &maximum, false) || !pnmSizesPlausible(width, height, 1)) return nullptr;
  if (magic[1] == '2') return readTextSamples(file, width, height);
  std::fgetc(file);
  return readPixels(file, BITMAP_NB8, width, height, size_t(width));
}
