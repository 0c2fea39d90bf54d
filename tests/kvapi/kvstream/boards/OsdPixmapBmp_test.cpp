// OsdPixmapBmp_test.cpp - the BMP pictures of both pixmap kinds: headers, row order, padding and
// colours.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"

namespace {

// Saves small pictures from both pixmap kinds as BMP files, reads the bytes back and checks them
// against the format. The pictures are 3 by 2 pixels, so each row has 9 bytes of colour and 3 of
// padding. A test sets pixels, saves, and then uses the shared header check and pixel reader on
// the loaded file.
class OsdPixmapBmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps runs at the same time apart, and the test name does so for tests
    // within a run.
    path = std::filesystem::temp_directory_path() /
           ("osd-bmp-" + std::to_string(std::random_device{}()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bmp");
  }
  // Removing a file that was never written is no error, which the test without an output file
  // relies on.
  void TearDown() override { std::filesystem::remove(path); }

  std::vector<uint8_t> file() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    // Copied byte by byte because header fields such as the one at offset 2 are not aligned for a
    // direct 32-bit read.
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  static uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
  }
  // Blue, green, red of pixel (x, y), y = 0 the top row, in a 3 x 2 picture (rows of 12 bytes).
  static std::vector<int> bgr(const std::vector<uint8_t>& b, int x, int y) {
    // Rows are stored bottom first, after 54 header bytes. Pixel (2, 0) is in the second stored
    // row: 54 + 12 + 6 = 72.
    const size_t at = 54 + static_cast<size_t>(1 - y) * 12 + static_cast<size_t>(x) * 3;
    return {b[at], b[at + 1], b[at + 2]};
  }
  void expectHeader(const std::vector<uint8_t>& b) {
    // Must stop the helper on a wrong size, since the reads below go up to the last byte of the
    // file.
    ASSERT_EQ(54u + 2 * 12, b.size());
    EXPECT_EQ('B', b[0]);
    EXPECT_EQ('M', b[1]);
    EXPECT_EQ(54u + 24, u32(b, 2));
    EXPECT_EQ(0u, u32(b, 6));
    EXPECT_EQ(54u, u32(b, 10));
    EXPECT_EQ(40u, u32(b, 14));
    EXPECT_EQ(3u, u32(b, 18));
    EXPECT_EQ(2u, u32(b, 22));
    EXPECT_EQ(1, u16(b, 26));
    EXPECT_EQ(24, u16(b, 28));
    EXPECT_EQ(0u, u32(b, 30));
    EXPECT_EQ(18u, u32(b, 34));
    for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(0u, u32(b, at));
    for (size_t row = 0; row < 2; ++row)
      EXPECT_EQ(0u, b[54 + row * 12 + 9] | b[54 + row * 12 + 10] | b[54 + row * 12 + 11]);
  }

  std::filesystem::path path;
};

TEST_F(OsdPixmapBmpTest, Kv2ConvertsVideoLevelsAndShowsTransparentPixelsInTheGivenColour) {
  Kv2OsdPixmap pixmap(3, 2);
  pixmap.clear();
  pixmap.setPixelIndexed(0, 0, 3);    // white
  pixmap.setPixelIndexed(1, 0, 5);    // red
  pixmap.setPixelIndexed(2, 0, 7);    // black
  pixmap.setPixelIndexed(0, 1, 6);    // blue
  // The bytes are Cb, Y, blend and Cr from the top down. Y is that of white, but the blend bit
  // wins and the pixel shows the given colour.
  pixmap.setPixel(1, 1, 0x80EB8080);  // blend bit 7 set: transparent
  ASSERT_EQ(0, pixmap.saveBmp(path.c_str(), 10, 20, 30));
  const auto b = file();
  expectHeader(b);
  // Video white, Y 235, gives (235 - 16) * 1.164 = 254.9, which is truncated to 254.
  EXPECT_EQ((std::vector<int>{254, 254, 254}), bgr(b, 0, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 252}), bgr(b, 1, 0));  // G 0.27 and B -1.02 truncated and clamped
  EXPECT_EQ((std::vector<int>{0, 0, 0}), bgr(b, 2, 0));
  // Blue 0xEF28606D: Y 40, Cb 239, Cr 109.
  EXPECT_EQ((std::vector<int>{251, 0, 0}), bgr(b, 0, 1));
  // The colour is passed as red, green, blue and stored in the file's order of blue, green, red.
  EXPECT_EQ((std::vector<int>{30, 20, 10}), bgr(b, 1, 1));
  EXPECT_EQ((std::vector<int>{30, 20, 10}), bgr(b, 2, 1));  // cleared
}

TEST_F(OsdPixmapBmpTest, StWritesThePaletteBottomUp) {
  StOsdPixmap pixmap(3, 2);
  pixmap.clear();
  // Placed row by row: 0, 4 and 6 in the top row, then 7, 8 and 200 below.
  const uint8_t indices[] = {0, 4, 6, 7, 8, 200};
  for (int i = 0; i < 6; ++i) pixmap.setPixel(i % 3, i / 3, indices[i]);
  ASSERT_EQ(0, pixmap.saveBmp(path.c_str(), 1, 2, 3));
  const auto b = file();
  expectHeader(b);
  EXPECT_EQ((std::vector<int>{62, 62, 62}), bgr(b, 0, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 126}), bgr(b, 1, 0));
  EXPECT_EQ((std::vector<int>{251, 0, 0}), bgr(b, 2, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 0}), bgr(b, 0, 1));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), bgr(b, 1, 1));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), bgr(b, 2, 1));  // above 8 counts as 8
}

TEST_F(OsdPixmapBmpTest, UncreatableFileFails) {
  // The missing directory isn't created, so the file can't be opened, and both kinds report -1.
  const auto missing = (path.parent_path() / "osd-no-such-dir" / "x.bmp").string();
  EXPECT_EQ(-1, Kv2OsdPixmap(2, 2).saveBmp(missing.c_str(), 0, 0, 0));
  EXPECT_EQ(-1, StOsdPixmap(2, 2).saveBmp(missing.c_str(), 0, 0, 0));
}

}  // namespace
