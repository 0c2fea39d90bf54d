// Snapshot files: headers, palettes and rows at every depth, doubled fields, packed YCbCr sources
// and the failures.
#include "kvactivexctrl/pictor/internal/presentation/SnapshotWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/files/test_hooks.h"
#include "platform/kernel/base/winerror.h"
#include "tests/kvactivexctrl/pictor/internal/presentation/SnapshotFiles.h"
#include "tests/support/LogCapture.h"

namespace {

using Bgr = std::array<uint8_t, 3>;

// Pixels (blue, green, red, 0x5A) of `colours`, one row, padded with 0xEE to `pitch` bytes.
std::vector<uint8_t> rgbRow(const std::vector<Bgr>& colours, size_t pitch) {
  std::vector<uint8_t> row;
  for (const Bgr& c : colours) row.insert(row.end(), {c[0], c[1], c[2], 0x5A});
  // `pitch` must be at least 4 bytes per colour, since a smaller value would cut pixels off. Five
  // colours take 20 bytes, so a pitch of 32 adds 12 bytes of 0xEE; the expected file rows hold
  // zeros in their padding, which shows up a writer that copies these bytes.
  row.resize(pitch, 0xEE);
  return row;
}

using SnapshotWriterTest = SnapshotTest;

// A 24-bit row of 720 pixels is 2160 bytes, already a multiple of 4, so no padding is added: 54 +
// 2160 * 576 = 1244214 bytes.
TEST_F(SnapshotWriterTest, FullPictureAt24BitsIsStoredBottomRowFirst) {
  const int width = 720, height = 576;
  std::vector<uint8_t> pixels(size_t{4} * width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(size_t{4} * (y * width + x))];
      // The components wrap at 256 (x = 719 is stored as 207), and the check below casts in the
      // same way. The fourth byte, 9, has no place in a 24-bit file; if it were written, the file
      // size and the pixel positions would both be off.
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + y), p[3] = 9;
    }
  DibDescriptor d = rgbDescriptor(pixels, width, height, 4 * width, 24);
  ASSERT_EQ(1, convertSnapshot(pathOf("full.bmp").c_str(), &d));

  const std::vector<uint8_t> file = readAll(pathOf("full.bmp"));
  ASSERT_EQ(1244214u, file.size());
  EXPECT_EQ('B', file[0]);
  EXPECT_EQ('M', file[1]);
  EXPECT_EQ(1244214u, u32(file, 2));
  EXPECT_EQ(0u, u32(file, 6));
  EXPECT_EQ(54u, u32(file, 10));
  EXPECT_EQ(40u, u32(file, 14));
  EXPECT_EQ(720u, u32(file, 18));
  EXPECT_EQ(576u, u32(file, 22));
  EXPECT_EQ(1u, u16(file, 26));
  EXPECT_EQ(24u, u16(file, 28));
  EXPECT_EQ(0u, u32(file, 30));
  EXPECT_EQ(1244160u, u32(file, 34));
  for (int k : {0, 1, 575}) {
    // File row 0 is the picture's last row, y = 575, and file row 575 is y = 0.
    const int y = height - 1 - k;
    for (int x : {0, 1, 719}) {
      const size_t at = 54 + size_t{2160} * k + 3 * x;
      EXPECT_EQ((Bgr{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)}),
                (Bgr{file[at], file[at + 1], file[at + 2]}))
          << "file row " << k << " x " << x;
    }
  }
}

// A 5 x 2 picture: black, white, mid-grey, red and (red 200, green 100, blue 50); the second row
// holds the same colours in reverse order.
TEST_F(SnapshotWriterTest, WritesEveryDepthWithItsPaletteAndPadding) {
  const std::vector<Bgr> colours = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {0, 0, 255}, {50, 100, 200}};
  const std::vector<Bgr> reversed(colours.rbegin(), colours.rend());
  // The pitch of 32 is wider than the 20 bytes of pixels, so a writer that steps by width instead
  // of pitch would read the second row from the wrong place.
  std::vector<uint8_t> pixels = rgbRow(colours, 32);
  const std::vector<uint8_t> second = rgbRow(reversed, 32);
  pixels.insert(pixels.end(), second.begin(), second.end());

  // Up to 8 bits a pixel is the rounded mean of its components: (50, 100, 200) gives 350 / 3 =
  // 117, which is 7 at 4 bits and 0 at 1 bit, where 128 already gives 1. At 16 bits each component
  // keeps its top five bits: 25, 12 and 6 for red, green and blue make 0x6586, stored low byte
  // first as 0x86, 0x65.
  const struct {
    int bits;
    std::vector<uint8_t> topRow;  // the file's last row, padding included
  } cases[] = {
      {1, {0b01100000, 0, 0, 0}},
      {4, {0x0F, 0x85, 0x70, 0}},
      {8, {0, 255, 128, 85, 117, 0, 0, 0}},
      {16, {0, 0, 0xFF, 0x7F, 0x10, 0x42, 0x00, 0x7C, 0x86, 0x65, 0, 0}},
      {24, {0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 255, 50, 100, 200, 0}},
      {32, {0, 0, 0, 0x5A, 255, 255, 255, 0x5A, 128, 128, 128, 0x5A, 0, 0, 255, 0x5A, 50, 100, 200, 0x5A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    DibDescriptor d = rgbDescriptor(pixels, 5, 2, 32, c.bits);
    const std::string path = pathOf("depth" + std::to_string(c.bits) + ".bmp");
    ASSERT_EQ(1, convertSnapshot(path.c_str(), &d));
    const std::vector<uint8_t> file = readAll(path);
    const uint32_t entries = c.bits <= 8 ? 1u << c.bits : 0;
    // The palette lies between the 54 header bytes and the rows, 4 bytes an entry: at 8 bits the
    // rows start at 54 + 1024 = 1078, and above 8 bits at 54.
    const uint32_t offset = 54 + 4 * entries;
    // The expected row includes its padding, so its length is also the file's row stride, for
    // example 15 + 1 = 16 bytes at 24 bits.
    const size_t stride = c.topRow.size();
    ASSERT_EQ(offset + 2 * stride, file.size());
    EXPECT_EQ(file.size(), u32(file, 2));
    EXPECT_EQ(offset, u32(file, 10));
    EXPECT_EQ(static_cast<uint32_t>(c.bits), u16(file, 28));
    EXPECT_EQ(2 * stride, u32(file, 34));
    // In a BMP file, zero colours used means that the palette has its full count for the depth,
    // which the offset above relies on.
    EXPECT_EQ(0u, u32(file, 46)) << "colours used";
    for (uint32_t i = 0; i < entries; ++i) {
      // The last entry is set to 255 so that white is reached: at 4 bits the steps of 16 would end
      // at 240, and at 1 bit the second entry would be 128.
      const uint8_t level = i + 1 == entries ? 255 : static_cast<uint8_t>(i * (256 / entries));
      EXPECT_EQ(u32(file, 54 + 4 * i), level * 0x010101u) << "palette entry " << i;
    }
    // With two rows stored bottom first, the picture's top row is the one that starts one stride
    // after the offset and runs to the end of the file.
    EXPECT_EQ(c.topRow, std::vector<uint8_t>(file.begin() + offset + stride, file.end())) << "the picture's top row";
  }
  // The bottom row comes first: at 24 bits, the reversed colours.
  const std::vector<uint8_t> file = readAll(pathOf("depth24.bmp"));
  EXPECT_EQ((std::vector<uint8_t>{50, 100, 200, 0, 0, 255, 128, 128, 128, 255, 255, 255, 0, 0, 0, 0}),
            std::vector<uint8_t>(file.begin() + 54, file.begin() + 70));
}

TEST_F(SnapshotWriterTest, OneBitRowsOf720PixelsArePaddedTo92Bytes) {
  std::vector<uint8_t> pixels = rgbRow(std::vector<Bgr>(720, Bgr{255, 255, 255}), 2880);
  DibDescriptor d = rgbDescriptor(pixels, 720, 1, 2880, 1);
  ASSERT_EQ(1, convertSnapshot(pathOf("mono.bmp").c_str(), &d));
  const std::vector<uint8_t> file = readAll(pathOf("mono.bmp"));
  // 720 pixels at 8 to a byte make 90 bytes, rounded up to 92 as a multiple of 4. The 62 bytes
  // before them are the 54 header bytes and two palette entries.
  ASSERT_EQ(62u + 92u, file.size());
  std::vector<uint8_t> row(90, 0xFF);
  row.resize(92, 0);
  EXPECT_EQ(row, std::vector<uint8_t>(file.begin() + 62, file.end()));
}

TEST_F(SnapshotWriterTest, DoubledFieldWritesEveryRowTwiceEachCopyPadded) {
  const int width = 3, height = 288;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    // Levels wrap after row 255, so row 256 is 0 again, but neighbouring rows still differ and a
    // row doubled from the wrong neighbour is noticed.
    const uint8_t level = static_cast<uint8_t>(y);
    const std::vector<uint8_t> row = rgbRow(std::vector<Bgr>(width, Bgr{level, level, level}), 12);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  DibDescriptor d = rgbDescriptor(pixels, width, height, 12, 8);
  d.flags |= kDibFieldDoubled;
  ASSERT_EQ(1, convertSnapshot(pathOf("field.bmp").c_str(), &d));
  const std::vector<uint8_t> file = readAll(pathOf("field.bmp"));
  // Three 8-bit pixels are padded to 4 bytes, and each of the 288 rows is stored twice, giving 576
  // rows after the 1078 bytes of headers and palette.
  ASSERT_EQ(1078u + 576u * 4, file.size());
  EXPECT_EQ(576u, u32(file, 22));
  EXPECT_EQ(288, d.info.biHeight) << "the caller's descriptor is left as it was";
  for (int k = 0; k < 576; ++k) {
    // File rows 0 and 1 both come from source row 287, rows 2 and 3 from 286, and so on; the
    // integer division by 2 pairs the copies.
    const uint8_t level = static_cast<uint8_t>(height - 1 - k / 2);
    EXPECT_EQ((std::vector<uint8_t>{level, level, level, 0}),
              std::vector<uint8_t>(file.begin() + 1078 + 4 * k, file.begin() + 1082 + 4 * k))
        << "file row " << k;
  }
}

TEST_F(SnapshotWriterTest, PackedYCbCrSourcesAreConvertedPerPixel) {
  // Pairs (Y0, Cb, Y1, Cr): pure red's samples, then black and white sharing neutral chroma.
  std::vector<uint8_t> pixels = {81, 90, 81, 240, 16, 128, 235, 128};
  // The red pair converts to red 254, not 255, so its grey level is 254 / 3 rounded to 85, and its
  // five-bit red is 31, or 0x7C00. The source has no fourth byte to carry over, so the 32-bit file
  // holds 0 there.
  const struct {
    int bits;
    std::vector<uint8_t> row;
  } cases[] = {
      {24, {0, 0, 254, 0, 0, 254, 0, 0, 0, 255, 255, 255}},
      {32, {0, 0, 254, 0, 0, 0, 254, 0, 0, 0, 0, 0, 255, 255, 255, 0}},
      {8, {85, 85, 0, 255}},
      {16, {0x00, 0x7C, 0x00, 0x7C, 0, 0, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    DibDescriptor d = rgbDescriptor(pixels, 4, 1, 0, c.bits);
    d.flags &= ~kDibPitch;  // packed rows: 2 bytes a pixel
    d.info.biBitCount = 16;
    d.info.biCompression = kDibPackedYCbCr;
    const std::string path = pathOf("ycbcr" + std::to_string(c.bits) + ".bmp");
    ASSERT_EQ(1, convertSnapshot(path.c_str(), &d));
    const std::vector<uint8_t> file = readAll(path);
    // The offset is read from the file because it varies with the depth: the 8-bit case has a
    // palette before its row and the others have none.
    const uint32_t offset = u32(file, 10);
    EXPECT_EQ(0u, u32(file, 30)) << "the YCbCr tag never reaches the file";
    EXPECT_EQ(c.row, std::vector<uint8_t>(file.begin() + offset, file.end()));
  }
}

// A refused depth returns 0 yet leaves an empty file behind, whereas an unknown source returns 1
// with headers and any palette but no rows. At 8 bits that makes 54 + 1024 = 1078 bytes, at 24
// bits just 54.
TEST_F(SnapshotWriterTest, RefusedDepthsAndUnknownSources) {
  std::vector<uint8_t> pixels(64, 7);
  const struct {
    const char* name;
    int bits;
    uint16_t sourceBits;
    int result;
    size_t fileSize;
  } cases[] = {
      {"2 bits", 2, 32, 0, 0},
      {"0 bits", 0, 32, 0, 0},
      {"unknown source at 8 bits", 8, 24, 1, 1078},
      {"unknown source at 24 bits", 24, 24, 1, 54},
      {"16 bits without the YCbCr tag", 24, 16, 1, 54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DibDescriptor d = rgbDescriptor(pixels, 2, 2, 8, c.bits);
    d.info.biBitCount = c.sourceBits;
    // Every case writes to the same path, so the 54-byte result that follows the 1078-byte one
    // also shows that an existing file is cut to its new length.
    const std::string path = pathOf("refused.bmp");
    EXPECT_EQ(c.result, convertSnapshot(path.c_str(), &d));
    // This has to be an assertion that stops the test, because `file_size` throws when the file
    // does not exist.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(c.fileSize, std::filesystem::file_size(path));
  }
}

// The CATCH lines of the snapshot writer's catch site.
std::vector<std::string> catchLines(const LogCapture& log) {
  std::vector<std::string> found;
  // Level, file name and line number must all match. If the catch site is logged under another
  // location, the result is empty and the checks for exactly one line fail.
  for (const LoggedLine& line : log.lines())
    if (line.level == 10 && line.file == "kvactivexctrl\\pictor\\BitmapUtils" && line.sourceLine == 381)
      found.push_back(line.line);
  return found;
}

TEST_F(SnapshotWriterTest, FilesThatCannotBeWrittenReturnZeroAndLogTheCatch) {
  std::vector<uint8_t> pixels(64, 7);
  DibDescriptor d = rgbDescriptor(pixels, 4, 4, 16, 24);
  // The code starts non-zero and is set again by the failed call, so the zero expected after the
  // successful call proves that success resets it.
  uint32_t code = 7;
  {
    // This capture ends with its block, so the second capture further down counts only the lines
    // of the failed write.
    ScopedLogCapture log;
    EXPECT_EQ(0, convertSnapshot(pathOf("missing/dir/snap.bmp").c_str(), &d, &code));
    EXPECT_EQ(uint32_t{ERROR_PATH_NOT_FOUND}, code);
    const std::vector<std::string> caught = catchLines(*log);
    // Exactly one line is needed before `caught[0]` is read; with an empty list that access would
    // be undefined.
    ASSERT_EQ(1u, caught.size());
    EXPECT_NE(std::string::npos, caught[0].find("CreateFile")) << caught[0];
  }
  EXPECT_EQ(1, convertSnapshot(pathOf("written.bmp").c_str(), &d, &code));
  EXPECT_EQ(0u, code);
  // A disk that fills up after the headers.
  const kvtest::ScopedFileSizeLimit limit(60);
  // The complete file would be 54 + 4 * 12 = 102 bytes, so a limit of 60 has room for the headers
  // but not for the first row. Where the limit cannot be set, the checks above have already run
  // and only this last part is skipped.
  if (!limit.active()) GTEST_SKIP() << "no file-size limit to fill the disk with";
  ScopedLogCapture log;
  EXPECT_EQ(0, convertSnapshot(pathOf("full.bmp").c_str(), &d, &code))
      << "a write that fails is not reported as written";
  EXPECT_NE(0u, code);
  const std::vector<std::string> caught = catchLines(*log);
  ASSERT_EQ(1u, caught.size());
  // The logged text names the call that failed, which tells this failure apart from the
  // `CreateFile` one above, as both are logged at the same catch site.
  EXPECT_NE(std::string::npos, caught[0].find("WriteFile")) << caught[0];
}

}  // namespace
