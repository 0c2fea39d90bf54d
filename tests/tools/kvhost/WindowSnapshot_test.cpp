/*
 * Paints a window with a known pattern, reads its pixels back and checks that the image files
 * written from them decode to the same picture. The reference is a separate reading through the
 * GDI test hook, so the snapshot code is not compared with itself. Both decoders return 0x00RRGGBB
 * with the top row first, which lets one loop check both formats.
 */
#include "tools/kvhost/WindowSnapshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/test_hooks.h"
#include "platform/user/window.h"
#include "tests/tools/kvhost/DecodedBmp.h"

namespace {

// 37 pixels of 3 bytes make 111 bytes, so each row in the file gets one byte of padding to reach
// 112.
constexpr int kWidth = 37;  // rows of an odd width: a BMP row is padded
constexpr int kHeight = 21;

// A window painted with a pattern that tells every pixel from its neighbours.
class PaintedWindow {
 public:
  PaintedWindow() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"KvSnapshotTest";
    RegisterClassExW(&windowClass);
    window = CreateWindowExW(0, u"KvSnapshotTest", u"", WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    std::vector<uint32_t> pattern(kWidth * kHeight);
    // Each colour has its own byte without carrying into the next: x * 7 reaches 252, y * 11
    // reaches 220 and x ^ y stays below 64. Pixel (1, 2) is 0x071603. A shifted, flipped or
    // channel-swapped image therefore differs.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pattern[y * kWidth + x] = static_cast<uint32_t>(x * 7 << 16 | y * 11 << 8 | (x ^ y));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height marks the rows as top-down, matching the order in which the pattern is
    // filled.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC context = GetDC(window);
    StretchDIBits(context, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, pattern.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    ReleaseDC(window, context);
  }
  ~PaintedWindow() { DestroyWindow(window); }

  HWND window = 0;
};

std::vector<uint32_t> decodedPng(const std::string& path, int& width, int& height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // In little-endian memory the bytes B, G, R, A read as 0xAARRGGBB, so masking off the alpha
  // below leaves the same layout as the BMP decoder's.
  image.format = PNG_FORMAT_BGRA;
  // The size is known only after the header has been read; the row stride of 0 passed below means
  // tightly packed rows.
  std::vector<uint32_t> pixels(image.width * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
  return pixels;
}

TEST(WindowSnapshot, ImagesHoldTheWindowsPixels) {
  PaintedWindow painted;
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> shown = kvtest::windowPixels(painted.window, &width, &height);
  ASSERT_EQ(kWidth, width);
  ASSERT_EQ(kHeight, height);

  WindowPixels image;
  std::string error;
  ASSERT_TRUE(readWindowPixels(painted.window, image, error)) << error;
  EXPECT_EQ(kWidth, image.width);
  EXPECT_EQ(kHeight, image.height);
  EXPECT_EQ(shown, image.pixels);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kvhost_snapshot_test";
  std::filesystem::create_directories(folder);
  // The upper-case extension checks that the format is chosen without regard to case.
  const struct {
    const char* file;
    std::vector<uint32_t> (*decode)(const std::string&, int&, int&);
  } formats[] = {{"window.png", decodedPng}, {"window.BMP", kvtest::decodedBmp}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.file);
    const std::string path = (folder / format.file).string();
    ASSERT_TRUE(writeImageFile(path, image, error)) << error;
    int fileWidth = 0;
    int fileHeight = 0;
    EXPECT_EQ(shown, format.decode(path, fileWidth, fileHeight));
    EXPECT_EQ(kWidth, fileWidth);
    EXPECT_EQ(kHeight, fileHeight);
  }
  // An unknown extension and a folder that doesn't exist both have to be reported as failures.
  EXPECT_FALSE(writeImageFile((folder / "window.gif").string(), image, error));
  EXPECT_FALSE(writeImageFile((folder / "no-such-folder" / "window.png").string(), image, error));
  std::filesystem::remove_all(folder);
}

}  // namespace
