// Conversions by source format: dispatch, copies of equal formats, refusals with their log lines,
// the assignment's conversions and PPM output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tests/kvapi/KVKBase/ConverterFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using kvtest::makeBitmap;
using kvtest::sample;

// The text of the JError* that `call` throws, or "" when it returns.
std::string thrownText(const std::function<void()>& call) {
  // The error is thrown as a pointer, so the catcher owns it and deletes it. Its text is copied to
  // a local buffer first and stays usable after the delete. Exceptions of other types pass through
  // to the test.
  try {
    call();
  } catch (JError* e) {
    char text[256];
    e->describe(text, sizeof text);
    delete e;
    return text;
  }
  return "";
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
  // vector, which then fails the comparison in the test.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own directory with a random suffix, so files from separate tests or runs are
// unlikely to meet, and removes it with its contents afterwards.
class BitmapConversions : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(testing::TempDir()) / ("conv_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};

TEST_F(BitmapConversions, DispatchBySourceFormat) {
  auto planar = makeBitmap(BITMAP_YCBCR422, 4, 2);
  *sample(*planar, 0, 0, 0) = 235;
  *sample(*planar, 1, 0, 0) = *sample(*planar, 2, 0, 0) = 128;
  auto rgb = makeBitmap(BITMAP_RGB24, 4, 2), bgr = makeBitmap(BITMAP_BGR24, 4, 2),
       bgr32 = makeBitmap(BITMAP_BGR32, 4, 2);
  // One planar source goes to three destinations. Its first pixel has luma 235 and neutral chroma,
  // which is white, so 255 is expected in whichever colour byte is read.
  Bitmap::ToRGB(*planar, *rgb);
  Bitmap::ToBGR(*planar, *bgr);
  Bitmap::ToBGR32(*planar, *bgr32);
  EXPECT_EQ(255, *sample(*rgb, 0, 0, 0));
  EXPECT_EQ(255, *sample(*bgr, 0, 2, 0));
  EXPECT_EQ(255, *sample(*bgr32, 0, 2, 0));
  auto packed = makeBitmap(BITMAP_YUY2, 4, 2);
  Bitmap::ToYCbCr(*planar, *packed);
  EXPECT_EQ(235, *sample(*packed, 0, 0, 0));
  auto planar2 = makeBitmap(BITMAP_YCBCR422, 4, 2);
  // The way back is not lossless: luma 235 became RGB 255 above and returns as 237, so 235 must
  // not be expected here.
  Bitmap::ToCompYCbCr(*rgb, *planar2);
  EXPECT_EQ(237, *sample(*planar2, 0, 0, 0));  // the 7-bit kernels' white
  auto p420 = makeBitmap(BITMAP_YCBCR420, 4, 2);
  // The source has to be the packed bitmap: the planar 4:2:2 one is among the sources this
  // conversion refuses in RefusedSourcesLogAndThrow.
  Bitmap::ToCompYCbCr420(*packed, *p420);
  EXPECT_EQ(235, *sample(*p420, 0, 0, 0));
}

TEST_F(BitmapConversions, EqualFormatsAreCopied) {
  // The capture has to exist before the first conversion, or the lines that the copies log would
  // be missed.
  ScopedLogCapture capture;
  auto bgr = makeBitmap(BITMAP_BGR24, 3, 2), bgrOut = makeBitmap(BITMAP_BGR24, 3, 2);
  kvtest::fillRandom(*bgr, 41);
  Bitmap::ToBGR(*bgr, *bgrOut);
  // Byte 8 is the last of a row of three 3-byte pixels, and row 1 is the last row, so this checks
  // that the copy reached the end. Byte 11 does the same for 4-byte pixels.
  EXPECT_EQ(*sample(*bgr, 0, 8, 1), *sample(*bgrOut, 0, 8, 1));
  auto bgr32 = makeBitmap(BITMAP_BGR32, 3, 2), bgr32Out = makeBitmap(BITMAP_BGR32, 3, 2);
  kvtest::fillRandom(*bgr32, 42);
  Bitmap::ToBGR32(*bgr32, *bgr32Out);
  EXPECT_EQ(*sample(*bgr32, 0, 11, 1), *sample(*bgr32Out, 0, 11, 1));
  const auto unuseful = capture->linesContaining("Bitmap::ToBGR was unuseful");
  // ToBGR and ToBGR32 both log under the name ToBGR, so one equal-format copy through each makes
  // two lines.
  ASSERT_EQ(2u, unuseful.size());
  EXPECT_EQ(3, unuseful[0].level);

  // The line count is remembered because the YCbCr copies that follow must log nothing at all,
  // unlike the BGR ones.
  const size_t before = capture->lines().size();
  auto yuy2 = makeBitmap(BITMAP_YUY2, 4, 2), yuy2Out = makeBitmap(BITMAP_YUY2, 4, 2);
  kvtest::fillRandom(*yuy2, 43);
  Bitmap::ToYCbCr(*yuy2, *yuy2Out);
  EXPECT_EQ(*sample(*yuy2, 0, 7, 1), *sample(*yuy2Out, 0, 7, 1));
  auto p = makeBitmap(BITMAP_YCBCR422, 4, 2), pOut = makeBitmap(BITMAP_YCBCR422, 4, 2);
  kvtest::fillRandom(*p, 44);
  Bitmap::ToCompYCbCr(*p, *pOut);
  EXPECT_EQ(*sample(*p, 2, 1, 1), *sample(*pOut, 2, 1, 1));
  EXPECT_EQ(before, capture->lines().size());
}

TEST_F(BitmapConversions, RefusedSourcesLogAndThrow) {
  const struct {
    // The std::function type gives all entries one signature. The 16-bit conversions take a third
    // argument, so they are wrapped in lambdas that fix it.
    std::function<void(const Bitmap&, Bitmap&)> convert;
    uint32_t src, dst;
    // The text is what the code logs, which is not always the name of the function called: ToBGR32
    // reports as ToBGR and ToCompYCbCr420 as ToCompYCbCr. The 16-bit messages end in a number that
    // differs with the source format.
    const char* message;
    int level;
  } cases[] = {
      {Bitmap::ToRGB, BITMAP_RGB24, BITMAP_RGB24, "Bitmap::ToRGB Unsupported conversion", 11},
      {Bitmap::ToBGR, BITMAP_RGB32, BITMAP_BGR24, "Bitmap::ToBGR Unsupported conversion", 9},
      {Bitmap::ToBGR32, BITMAP_RGB24, BITMAP_BGR32, "Bitmap::ToBGR Unsupported conversion", 9},
      {Bitmap::ToYCbCr, BITMAP_NB8, BITMAP_YUY2, "Bitmap::ToYCbCr Unsupported conversion", 9},
      {Bitmap::ToCompYCbCr, BITMAP_NB8, BITMAP_YCBCR422, "Bitmap::ToCompYCbCr Unsupported conversion", 3},
      {Bitmap::ToCompYCbCr420, BITMAP_YCBCR422, BITMAP_YCBCR420, "Bitmap::ToCompYCbCr Unsupported conversion", 3},
      {[](const Bitmap& i, Bitmap& o) { Bitmap::ToCompYCbCr16(i, o, false); }, BITMAP_BGR24, BITMAP_YCBCR422_16,
       "Bitmap::ToCompYCbCr16 Unsupported conversion from 3", 9},
      {[](const Bitmap& i, Bitmap& o) { Bitmap::ToCompYCbCr16_420(i, o, true); }, BITMAP_RGB32, BITMAP_YCBCR420_16,
       "Bitmap::ToCompYCbCr16_420 Unsupported conversion from 0", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A new capture for each case keeps the count of matching lines at exactly one, even where two
    // cases share a message.
    ScopedLogCapture capture;
    auto in = makeBitmap(c.src, 4, 2), out = makeBitmap(c.dst, 4, 2);
    kvtest::fillRandom(*in, 45);
    // The exception text is the same for all conversions, so the log line is what tells which one
    // refused.
    EXPECT_EQ("Bitmap: Unsupported color format", thrownText([&] { c.convert(*in, *out); }));
    const auto lines = capture->linesContaining(c.message);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.level, lines[0].level);
    // The source holds random bytes and the output starts at 0, so a first sample still at 0
    // indicates that the refusal came before writing.
    EXPECT_EQ(0, *sample(*out, 0, 0, 0)) << "out untouched";
  }
}

TEST_F(BitmapConversions, AssignmentConverts) {
  auto yuy2 = makeBitmap(BITMAP_YUY2, 4, 2);
  const uint8_t pair[4] = {100, 200, 110, 50};
  // Both rows get the same pair, so combining rows for 4:2:0 can't change the chroma: 200 and 200
  // still give 200. The bytes are luma, Cb, luma, Cr.
  for (int y = 0; y < 2; ++y) std::copy(pair, pair + 4, sample(*yuy2, 0, 0, y));
  auto wide = makeBitmap(BITMAP_YCBCR420_16, 4, 2);
  *wide = *yuy2;
  EXPECT_EQ(200, *sample<int16_t>(*wide, 1, 0, 0));  // chroma kept 0..255
  EXPECT_EQ(110, *sample<int16_t>(*wide, 0, 1, 1));
  auto planar = makeBitmap(BITMAP_YCBCR422, 4, 2);
  *planar = *yuy2;
  EXPECT_EQ(50, *sample(*planar, 2, 0, 1));
  auto w16 = makeBitmap(BITMAP_YCBCR422_16, 4, 2);
  Bitmap::ToCompYCbCr16(*yuy2, *w16, false);
  // The same Cb of 200 becomes 200 - 128 = 72 here, while the assignment above kept 200, so the
  // two routes to 16-bit samples differ in chroma range.
  EXPECT_EQ(72, *sample<int16_t>(*w16, 1, 0, 0));  // centred without unsignedChroma
}

TEST_F(BitmapConversions, PpmOutput) {
  auto bgr = makeBitmap(BITMAP_BGR24, 2, 1);
  const uint8_t bytes[6] = {10, 20, 30, 40, 50, 60};
  std::copy(bytes, bytes + 6, sample(*bgr, 0, 0, 0));
  const std::string file = path("bgr.ppm");
  EXPECT_TRUE(Bitmap::writePPM(*bgr, file.c_str()));
  const std::string header = "P6\n2 1\n255\n";
  std::vector<uint8_t> expected(header.begin(), header.end());
  // PPM stores red first, so each blue-first triple is reversed: 10, 20, 30 is written as 30, 20,
  // 10.
  for (uint8_t b : {30, 20, 10, 60, 50, 40}) expected.push_back(b);
  EXPECT_EQ(expected, fileBytes(file));

  auto rgb = makeBitmap(BITMAP_RGB24, 2, 1);
  std::copy(bytes, bytes + 6, sample(*rgb, 0, 0, 0));
  EXPECT_TRUE(Bitmap::writePPM(*rgb, file.c_str()));
  const auto plain = fileBytes(file);
  // The header "P6, 2 1, 255" with its three line ends is 11 bytes long. An RGB24 source already
  // has the file's order, so its bytes follow unchanged.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), std::vector<uint8_t>(plain.begin() + 11, plain.end()));

  // Odd-width YCbCr: every pixel, the last through the repair.
  auto planar = makeBitmap(BITMAP_YCBCR422, 5, 1);
  for (int x = 0; x < 5; ++x) *sample(*planar, 0, x, 0) = 235;
  // Five pixels need three chroma samples, since the last pixel has a chroma sample to itself.
  for (int x = 0; x < 3; ++x) *sample(*planar, 1, x, 0) = *sample(*planar, 2, x, 0) = 128;
  EXPECT_TRUE(Bitmap::writePPM(*planar, file.c_str()));
  const auto odd = fileBytes(file);
  // 11 header bytes and 5 x 3 colour bytes. The last byte belongs to the fifth pixel, so an
  // even-only conversion that dropped it would show up here.
  ASSERT_EQ(11u + 15u, odd.size());
  EXPECT_EQ(254, odd.back());  // formula D's white

  const std::string refused = path("refused.ppm");
  auto nb8 = makeBitmap(BITMAP_NB8, 2, 1);
  // Two kinds of failure are told apart: an unsupported format throws before the file is created,
  // while a path that can't be opened makes the call return false.
  EXPECT_EQ("Bitmap: Unsupported color format", thrownText([&] { Bitmap::writePPM(*nb8, refused.c_str()); }));
  EXPECT_FALSE(std::filesystem::exists(refused)) << "no file for a refused format";
  EXPECT_FALSE(Bitmap::writePPM(*rgb, path("no/such/dir/x.ppm").c_str()));
}

}  // namespace
