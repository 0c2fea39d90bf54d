// PPM and PGM files of bitmaps: headers with comments, channels, sample mappings and borders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/KVKBase/Bitmap.h"

namespace {

using BitmapPtr = std::unique_ptr<Bitmap>;
using Bytes = std::vector<uint8_t>;

// Each test works in a temporary directory of its own, named with a random number and removed
// afterwards. The helpers open files in binary mode, so sizes and offsets in the tests are exact.
class BitmapPnm : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kv-bitmappnm-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a test reads it.
  void write(const char* name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }
  std::string read(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir;
};

TEST_F(BitmapPnm, ReadPpmHeaders) {
  // The inputs mark the limits of the reader: one comment line is accepted and two are refused. A
  // maximum of 65535 is accepted too, but the samples are still taken as single bytes.
  write("one.ppm", "P6\n# made\n2 1 255\nabcdef");
  write("two.ppm", "P6\n# one\n# two\n2 1 255\nabcdef");
  write("deep.ppm", "P6 2 1 65535\nabcdef");
  write("short.ppm", "P6 2 2 255\nabc");
  write("p5.ppm", "P5 2 1 255\nab");
  for (const char* name : {"one.ppm", "deep.ppm"}) {
    SCOPED_TRACE(name);
    BitmapPtr b(Bitmap::readPPM(path(name).c_str()));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(static_cast<uint32_t>(BITMAP_RGB24), b->getFormat());
    EXPECT_EQ(2u, b->getWidth());
    EXPECT_EQ("abcdef", std::string(reinterpret_cast<char*>(b->getPlane(0)->getRow(0)), 6));
  }
  EXPECT_EQ(nullptr, Bitmap::readPPM(path("two.ppm").c_str()));
  EXPECT_EQ(nullptr, Bitmap::readPPM(path("p5.ppm").c_str()));
  EXPECT_EQ(nullptr, Bitmap::readPPM(path("missing.ppm").c_str()));
  // A file that ends early is not refused. The 2 x 2 picture needs 12 bytes and has 3, so those
  // are kept and the second row stays 0.
  BitmapPtr partial(Bitmap::readPPM(path("short.ppm").c_str()));
  ASSERT_NE(nullptr, partial);
  EXPECT_EQ('c', partial->getPlane(0)->getRow(0)[2]);
  EXPECT_EQ(0, partial->getPlane(0)->getRow(1)[0]);
}

TEST_F(BitmapPnm, ReadPgmBinaryAndText) {
  write("g.pgm", "P5\n# c\n3 2\n255\nabcdef");
  write("t.pgm", "P2\n3 1\n255\n0 128 300\n");
  // The header asks for 10,000,000,000 samples, more than a 32-bit count can hold, and the reader
  // has to answer null.
  write("big.pgm", "P5 100000 100000 255\n");
  BitmapPtr g(Bitmap::readPGM(path("g.pgm").c_str()));
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(static_cast<uint32_t>(BITMAP_NB8), g->getFormat());
  EXPECT_EQ("def", std::string(reinterpret_cast<char*>(g->getPlane(0)->getRow(1)), 3));
  BitmapPtr t(Bitmap::readPGM(path("t.pgm").c_str()));
  ASSERT_NE(nullptr, t);
  // In the text form, 300 is above the largest sample and is limited to 255 instead of wrapping to
  // 44.
  EXPECT_EQ((Bytes{0, 128, 255}), Bytes(t->getPlane(0)->getRow(0), t->getPlane(0)->getRow(0) + 3));
  EXPECT_EQ(nullptr, Bitmap::readPGM(path("big.pgm").c_str()));
  // Capturing starts before the call because the message about a file that can't be opened goes to
  // standard output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, Bitmap::readPGM(path("missing.pgm").c_str()));
  EXPECT_EQ(path("missing.pgm") + " could not be opened. Returning.\n", testing::internal::GetCapturedStdout());
}

TEST_F(BitmapPnm, WritePgmOfAYuy2Channel) {
  Bitmap b(BITMAP_YUY2, 640, 480, 0, true);
  for (int y = 0; y < 480; ++y)
    for (int i = 0; i < 1280; ++i) b.getPlane(0)->getRow(y)[i] = static_cast<uint8_t>(i + y);
  ASSERT_EQ(1, Bitmap::writePGM(b, path("cb.pgm").c_str(), 1));
  const std::string file = read("cb.pgm");
  const std::string header = "P5\n320 480\n255\n";
  ASSERT_EQ(header.size() + 320 * 480, file.size());
  EXPECT_EQ(header, file.substr(0, header.size()));
  EXPECT_EQ(1, uint8_t(file[header.size()]));
  EXPECT_EQ(5, uint8_t(file[header.size() + 1]));
  // Sample 7 of row 2 comes from byte 1 + 4 x 7 = 29 of the row, and the row adds 2, so 31 is
  // expected. Channel 1 starts at byte 1 and channel 2 at byte 3, with a step of 4.
  EXPECT_EQ(uint8_t(1 + 4 * 7 + 2), uint8_t(file[header.size() + 320 * 2 + 7]));
  ASSERT_EQ(1, Bitmap::writePGM(b, path("cr.pgm").c_str(), 2));
  EXPECT_EQ(3, uint8_t(read("cr.pgm")[header.size()]));
}

TEST_F(BitmapPnm, WritePgmMapsSixteenBitSamples) {
  const struct {
    uint32_t format, plane;
    std::vector<int16_t> samples;
    Bytes expected;
  } cases[] = {{BITMAP_W16, 0, {-2048, 0, 2032, 32767}, {0, 128, 255, 255}},
               {BITMAP_NB16, 0, {-2048, 16, -16, 0}, {0, 129, 127, 128}},
               {BITMAP_YCBCR422_16, 0, {-1, 7, 300, 255}, {0, 7, 255, 255}},
               {BITMAP_YCBCR422_16, 1, {-128, 127, 5, 0}, {0, 255, 133, 128}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << "/" << c.plane);
    Bitmap b(c.format, 8, 1, 0, true);
    // Eight bytes are four 16-bit samples, which also fit the chroma plane, just four samples wide
    // for a bitmap of width 8.
    std::memcpy(b.getPlane(c.plane)->getRow(0), c.samples.data(), 8);
    ASSERT_EQ(1, Bitmap::writePGM(b, path("s.pgm").c_str(), c.plane));
    const std::string file = read("s.pgm");
    const size_t body = file.find("255\n") + 4;
    EXPECT_EQ(c.expected, Bytes(file.begin() + long(body), file.begin() + long(body) + 4));
  }
  Bitmap bgr(BITMAP_BGR24, 4, 2, 0, true);
  // A BGR24 bitmap still returns 1, but the file holds the header alone, so success does not mean
  // that samples were written.
  ASSERT_EQ(1, Bitmap::writePGM(bgr, path("h.pgm").c_str(), 0));
  EXPECT_EQ("P5\n4 2\n255\n", read("h.pgm"));
  EXPECT_EQ(0, Bitmap::writePGM(bgr, path("no/dir.pgm").c_str(), 0));
}

TEST_F(BitmapPnm, WritePgmWithBorders) {
  Bitmap b(BITMAP_NB8, 100, 50, 0, true);
  b.getPlane(0)->fill(9);
  // The borders have to be filled before they are written. They repeat the picture's edge, so
  // every byte of the file is 9.
  b.extendBorders(0);
  ASSERT_EQ(1, b.writePGMWithBorders(path("b.pgm").c_str(), 0));
  const std::string file = read("b.pgm");
  // The borders add 32 columns and 16 rows to the 100 x 50 picture, and the header gives the
  // enlarged size.
  const std::string header = "P5\n132 66\n255\n";
  ASSERT_EQ(header.size() + 132 * 66, file.size());
  EXPECT_EQ(header, file.substr(0, header.size()));
  EXPECT_EQ(std::string(132 * 66, '\x09'), file.substr(header.size()));

  uint8_t pixels[64 * 4] = {};
  // This bitmap uses the caller's array with a pitch equal to its width, which leaves no room for
  // borders, so writing them is refused with 0.
  Bitmap wrapped(pixels, FRAMEBUF_NB8, 64, 4, 64);
  EXPECT_EQ(0, wrapped.writePGMWithBorders(path("w.pgm").c_str(), 0));
}

}  // namespace
