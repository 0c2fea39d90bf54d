// Low bytes of 16-bit samples: extraction and insertion, luma of packed YCbCr, twins.
#include "kvapi/KVKBase/kernels/LowBytes16.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/LowBytes16_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Checks the kernels that take the low byte out of each 16-bit sample and put a new one in without
// touching the high byte. The first test uses single rows with known words and a guard after the
// width. The second extracts the luma of a packed picture, changes it and inserts it again, so the
// two kernels must agree on where a low byte lies in memory. The last compares each twin table
// through the shared helper.
TEST(LowBytes16, TakesAndReplacesTheLowBytes) {
  const uint32_t width = 19;
  for (LowBytesOf16Fn fn : {mmxLowBytesOf16, mmxLowBytesOf16_scalar}) {
    std::vector<uint16_t> src(width);
    // Both words lie outside the byte range, so a kernel that saturated instead of dropping the
    // high byte would fail: 0x1234 must give 0x34, not 0xFF.
    for (uint32_t i = 0; i < width; ++i) src[i] = i % 2 ? 0xFF80 : 0x1234;
    std::vector<uint8_t> dst(width + 4, 0xEE);
    fn(src.data(), 2 * width, dst.data(), width, width, 1);
    for (uint32_t i = 0; i < width; ++i) EXPECT_EQ(i % 2 ? 0x80 : 0x34, dst[i]) << i;
    EXPECT_EQ(0xEE, dst[width]);
  }
  for (InsertLowBytes16Fn fn : {mmxInsertLowBytes16, mmxInsertLowBytes16_scalar}) {
    std::vector<uint8_t> src(width, 0x56);
    std::vector<uint16_t> dst(width + 2, 0x1234);
    fn(src.data(), width, dst.data(), 2 * width, width, 1);
    // The high byte 0x12 stays and the low byte 0x34 becomes 0x56; the element after the width
    // keeps its full old value.
    EXPECT_EQ(std::vector<uint16_t>(width, 0x1256), std::vector<uint16_t>(dst.begin(), dst.begin() + width));
    EXPECT_EQ(0x1234, dst[width]);
  }
}

// On a packed YCbCr picture the low bytes are the luma: taking them out and putting others in
// changes the luma and keeps the chroma, on every row.
TEST(LowBytes16, ReplacesLumaOfPackedYCbCr) {
  const uint32_t pixels = 34, rows = 5;
  std::vector<uint8_t> packed(2 * pixels * rows), luma(pixels * rows);
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<uint8_t>(i * 13);
  // On a little-endian machine the low byte of each word is the one at the even address, here
  // packed[2 * i].
  auto* samples = reinterpret_cast<uint16_t*>(packed.data());
  mmxLowBytesOf16(samples, 2 * pixels, luma.data(), pixels, pixels, rows);
  for (size_t i = 0; i < luma.size(); ++i) ASSERT_EQ(packed[2 * i], luma[i]) << i;
  // 255 - y never equals y, because 255 is odd, so a luma byte that was not replaced is always
  // noticed.
  for (auto& y : luma) y = static_cast<uint8_t>(255 - y);
  const std::vector<uint8_t> before = packed;
  mmxInsertLowBytes16(luma.data(), pixels, samples, 2 * pixels, pixels, rows);
  for (size_t i = 0; i < luma.size(); ++i) {
    ASSERT_EQ(luma[i], packed[2 * i]) << i;
    ASSERT_EQ(before[2 * i + 1], packed[2 * i + 1]) << i;
  }
}

TEST(LowBytes16, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  kvtest::expectTwinsMatch(kLowBytesOf16Twins, {{2, 1}, {1, 1}},
                           [](LowBytesOf16Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at<uint16_t>(0), s.pitch(0), s.at(1), s.pitch(1), width, rows);
                           });
  kvtest::expectTwinsMatch(kInsertLowBytes16Twins, {{1, 1}, {2, 1}},
                           [](InsertLowBytes16Fn fn, Scene& s, uint32_t width, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at<uint16_t>(1), s.pitch(1), width, rows);
                           });
}

}  // namespace
