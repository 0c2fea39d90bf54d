// WindowSnapshot.cpp - GetDC and a copy into a memory bitmap; PNG rows through libpng, BMP by
// hand.
#include "tools/kvhost/WindowSnapshot.h"

#include <png.h>

#include <cstdio>
#include <fstream>

#include "platform/gdi/bits.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/user/window.h"

namespace {

// Captures a window's client area into 32-bit pixels and writes such pixels to an image file.
// readWindowPixels fills the width, height and pixel list that the writers rely on to agree.
// writeImageFile picks a writer by extension, and both writers take their rows from rgbRow. PNG
// encoding is left to libpng, whose errors arrive as a jump, while the BMP is assembled in memory
// and written in one go.
bool endsWith(std::string text, const char* suffix) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const std::string tail(suffix);
  // The strict comparison demands a name before the extension, so a path that is just ".png" is
  // refused.
  return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<uint8_t> rgbRow(const WindowPixels& image, int row) {
  std::vector<uint8_t> bytes(static_cast<size_t>(image.width) * 3);
  for (int x = 0; x < image.width; ++x) {
    // The red byte is highest: 0x00112233 gives 0x11, 0x22, 0x33.
    const uint32_t pixel = image.pixels[static_cast<size_t>(row) * image.width + x];
    bytes[x * 3] = static_cast<uint8_t>(pixel >> 16);
    bytes[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
    bytes[x * 3 + 2] = static_cast<uint8_t>(pixel);
  }
  return bytes;
}

bool writePng(const std::string& path, const WindowPixels& image) {
  // Every row is made before libpng runs: its errors jump back past the rows.
  std::vector<uint8_t> rows;
  for (int row = 0; row < image.height; ++row) {
    const std::vector<uint8_t> bytes = rgbRow(image, row);
    rows.insert(rows.end(), bytes.begin(), bytes.end());
  }
  FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // volatile keeps the value defined after a jump back to setjmp. It turns true only after the
  // last libpng call that writes, so an error leaves it false.
  volatile bool written = false;
  // setjmp returns 0 on the first pass; a libpng error comes back here with another value, skips
  // the block and continues with the cleanup.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < image.height; ++row)
      png_write_row(png, rows.data() + static_cast<size_t>(row) * image.width * 3);
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed in either case, and a failure to flush its
  // buffer counts as a failed write.
  return std::fclose(file) == 0 && written;
}

// Appends the low bytes of value, least significant first: 54 in 4 bytes is 36 00 00 00 in
// hexadecimal.
void put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool writeBmp(const std::string& path, const WindowPixels& image) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets (15 + 3) & ~3 = 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(image.height);
  std::string out = "BM";
  // The pixel data starts at byte 54, after the 14-byte file header and the 40-byte info header.
  put(out, 54 + dataBytes, 4);
  put(out, 0, 4);
  put(out, 54, 4);
  put(out, 40, 4);  // BITMAPINFOHEADER
  put(out, static_cast<uint32_t>(image.width), 4);
  // A positive height declares the rows bottom-up, which the loop below must match.
  put(out, static_cast<uint32_t>(image.height), 4);
  put(out, 1, 2);
  put(out, 24, 2);
  put(out, 0, 4);  // BI_RGB
  put(out, dataBytes, 4);
  put(out, 2835, 4);  // 72 dots per inch
  put(out, 2835, 4);
  put(out, 0, 4);
  put(out, 0, 4);
  for (int row = image.height - 1; row >= 0; --row) {
    const std::vector<uint8_t> rgb = rgbRow(image, row);
    for (int x = 0; x < image.width; ++x) {
      // BMP stores blue first, the reverse of rgbRow.
      out += static_cast<char>(rgb[x * 3 + 2]);
      out += static_cast<char>(rgb[x * 3 + 1]);
      out += static_cast<char>(rgb[x * 3]);
    }
    out.append(rowBytes - static_cast<uint32_t>(image.width) * 3, '\0');
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // A failed open or write leaves the stream in a failed state, so this one test covers them all.
  return static_cast<bool>(file.flush());
}

}  // namespace

bool readWindowPixels(HWND window, WindowPixels& image, std::string& error) {
  RECT client = {};
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
    error = "the window has no client area";
    return false;
  }
  image.width = client.right;
  image.height = client.bottom;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  const HDC windowContext = GetDC(window);
  const HDC memory = CreateCompatibleDC(windowContext);
  const HBITMAP bitmap = CreateCompatibleBitmap(windowContext, image.width, image.height);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied =
      StretchBlt(memory, 0, 0, image.width, image.height, windowContext, 0, 0, image.width, image.height, SRCCOPY);
  // The bitmap must leave the context before its bits are read and before it is deleted.
  SelectObject(memory, old);
  const LONG bytes = static_cast<LONG>(image.pixels.size() * 4);
  // The exact count demands 4 bytes a pixel: 360 x 288 needs 414720, and any other answer is a
  // failure.
  const bool read = copied && GetBitmapBits(bitmap, bytes, image.pixels.data()) == bytes;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowContext);
  if (!read) error = "the window's pixels do not read";
  // Clears the top byte, which carries no colour.
  for (uint32_t& pixel : image.pixels) pixel &= 0x00FFFFFF;
  return read;
}

bool writeImageFile(const std::string& path, const WindowPixels& image, std::string& error) {
  bool written = false;
  if (endsWith(path, ".png"))
    written = writePng(path, image);
  else if (endsWith(path, ".bmp"))
    written = writeBmp(path, image);
  else {
    error = "an image file ends in .png or .bmp";
    return false;
  }
  if (!written) error = "cannot write " + path;
  return written;
}
