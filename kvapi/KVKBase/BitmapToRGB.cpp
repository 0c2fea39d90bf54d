// BitmapToRGB.cpp - conversion into 24-bit R, G, B by source format, and binary PPM output.
#include <cstdio>
#include <memory>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/ConversionRefusal.h"
#include "kvapi/KVKBase/ConverterPlanes.h"
#include "kvapi/KVKBase/PixelRepack.h"
#include "kvapi/KVKBase/YCbCrToRgbConverters.h"

namespace {

// Sources: BITMAP_BGR24, BITMAP_YUY2 and BITMAP_YCBCR422.
void toRgb(const Bitmap& in, Bitmap& out) {
  // Converts to 24-bit R, G, B and writes bitmaps as binary PPM. The writer uses 24-bit bitmaps as
  // they are and sends other formats through toRgb into a temporary. That happens before the
  // output file is opened, so a refused format does not touch an existing file.
  switch (in.m_format) {
    case BITMAP_BGR24: bgr24ToRgb24(in, out); return;
    case BITMAP_YUY2: yCbCrToRgb24(in, out); return;
    case BITMAP_YCBCR422: compYCbCrToRgb24(in, out); return;
    default: refuseConversion(11, "Bitmap::ToRGB Unsupported conversion", true, 3187);
  }
}

// Closes the file if writePPM is left before its own fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void Bitmap::ToRGB(const Bitmap& in, Bitmap& out) { toRgb(in, out); }

bool Bitmap::writePPM(const Bitmap& bitmap, const char* fileName) {
  std::unique_ptr<Bitmap> converted;
  const Bitmap* pixels = &bitmap;
  if (bitmap.m_format != BITMAP_RGB24 && bitmap.m_format != BITMAP_BGR24) {
    converted.reset(new Bitmap(BITMAP_RGB24, bitmap.m_width, bitmap.m_height, 0, true, 0, 0));
    toRgb(bitmap, *converted);
    pixels = converted.get();
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "wb"));
  if (!file) return false;
  bool ok = std::fprintf(file.get(), "P6\n%d %d\n%d\n", int(bitmap.m_width), int(bitmap.m_height), 255) > 0;
  // A BGR24 bitmap is not converted; its bytes are picked in the order 2, 1, 0 instead, which puts
  // red first as PPM requires.
  const bool reversed = bitmap.m_format == BITMAP_BGR24;
  for (uint32_t y = 0; ok && y < bitmap.m_height; ++y) {
    // The row start is fetched for each line, so padding at the end of a row does not reach the
    // file.
    const uint8_t* row = planeRow(*pixels, 0, int(y));
    for (uint32_t x = 0; ok && x < bitmap.m_width; ++x)
      for (int i = 0; ok && i < 3; ++i) ok = std::fputc(row[3 * x + (reversed ? 2 - i : i)], file.get()) != EOF;
  }
  // release gives up ownership so the file is not closed twice. fclose comes first in the
  // expression and so runs even after a failed write; a failed final flush also makes the result
  // false.
  return std::fclose(file.release()) == 0 && ok;
}
