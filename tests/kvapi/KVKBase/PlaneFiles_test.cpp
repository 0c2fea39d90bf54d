// BMP, PGM and text files of planes: headers, round trips, outside files and refused input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/BmpReader.h"
#include "kvapi/KVKBase/BmpWriter.h"
#include "kvapi/KVKBase/Plane.h"

namespace {

using PlanePtr = std::unique_ptr<Plane>;
using Bytes = std::vector<uint8_t>;

// Writes planes to image and text files, reads them back and compares both the raw file bytes and
// the loaded rows. The fixture gives each test its own temporary directory, created before the
// body and removed with its contents afterwards. Files are built either by the plane writers or
// byte by byte through helpers, so readers also meet layouts and damage that the writers do not
// produce. Loaders and savers report failure by code or null pointer, and several tests capture
// the printed messages too.
class PlaneFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The random number and the test name together keep parallel runs out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() / ("kv-planefiles-" + std::to_string(std::random_device{}()) + "-" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  // A file that cannot be opened gives an empty vector, so a failed save shows up as a size or
  // content mismatch.
  static Bytes read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read right away.
  static void write(const std::string& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::filesystem::path dir;
};

// Copying avoids an unaligned read, since header fields start at offsets such as 2. The value is
// taken in the host's byte order, which has to be little-endian to match BMP.
uint32_t u32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// A BMP file as another program writes it: headers, an optional palette and raw row bytes.
Bytes outsideBmp(int32_t width, int32_t height, uint16_t bits, uint32_t paletteEntries, const Bytes& rows) {
  // 14 bytes of file header and 40 of info header make 54; palette entries take 4 bytes each and
  // stay zero.
  Bytes b(54 + 4 * paletteEntries, 0);
  b[0] = 'B';
  b[1] = 'M';
  // At this point the vector ends where the pixel rows will begin, so its size is the data offset.
  put32(b, 10, static_cast<uint32_t>(b.size()));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(width));
  put32(b, 22, static_cast<uint32_t>(height));
  b[26] = 1;
  std::memcpy(&b[28], &bits, 2);
  b.insert(b.end(), rows.begin(), rows.end());
  // The file size can only be set after the rows are appended.
  put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// Bytes count up from 1 and rows start 40 apart, so swapped rows or shifted columns show. In the
// small planes used here no byte is 0, which keeps pixels distinct from zero padding.
PlanePtr patterned(uint32_t format, uint32_t width, uint32_t height) {
  PlanePtr p(Plane::allocConstruct(format, width, height, 0));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t b = 0; b < width * p->getPixelSize(); ++b)
      p->getRow(static_cast<int>(y))[b] = uint8_t(1 + y * 40 + b);
  return p;
}

TEST(BmpFormat, FillHeaderForColourAndGrey) {
  BMPImageHeader h;
  // The return value is the padded row size: 3 pixels of 3 bytes are 9, rounded up to a multiple
  // of 4. The file size uses it, 54 + 2 * 12 = 78, while biSizeImage counts the unpadded 18.
  EXPECT_EQ(12, fillBMPHeader(&h, 3, 2, true));
  EXPECT_EQ(78u, h.dwFileSize);
  EXPECT_EQ(54u, h.dwDataOffset);
  EXPECT_EQ(18u, h.Info.biSizeImage);
  EXPECT_EQ(24, h.Info.biBitCount);
  EXPECT_EQ(0, h.Info.biXPelsPerMeter);
  // The same header is filled again, so fields left from the colour case must be overwritten. The
  // data offset grows by the palette: 54 + 256 * 4 = 1078.
  EXPECT_EQ(4, fillBMPHeader(&h, 3, 2, false));
  EXPECT_EQ(1086u, h.dwFileSize);
  EXPECT_EQ(1078u, h.dwDataOffset);
  EXPECT_EQ(6u, h.Info.biSizeImage);
  EXPECT_EQ(2835, h.Info.biYPelsPerMeter);
  EXPECT_EQ(256u, h.Info.biClrUsed);
  EXPECT_EQ(256u, h.Info.biClrImportant);
}

TEST_F(PlaneFiles, GreyBmpRoundTrip) {
  PlanePtr grey = patterned(25, 5, 3);  // any one-byte format is written as grey
  ASSERT_EQ(1, savePlaneAsBMP(grey.get(), path("g.bmp").c_str(), false));
  const Bytes file = read(path("g.bmp"));
  // Five pixels are padded to 8 bytes per row.
  ASSERT_EQ(1078u + 8 * 3, file.size());
  EXPECT_EQ(file.size(), u32(file, 2));
  EXPECT_EQ(0x00808080u, u32(file, 54 + 4 * 128));  // palette entry 128
  EXPECT_EQ(grey->getRow(2)[0], file[1078]);        // bottom row first
  EXPECT_EQ(0, file[1078 + 5]);                     // row padding
  PlanePtr back(Plane::loadBMP(path("g.bmp").c_str()));
  ASSERT_NE(nullptr, back);
  // The file does not record the plane format, so the grey plane comes back as format 10 rather
  // than 25.
  EXPECT_EQ(10u, back->getFormat());
  EXPECT_EQ(8u, back->getPitch());
  for (int y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(grey->getRow(y), back->getRow(y), 5));
  ASSERT_EQ(1, back->saveBMP(path("g2.bmp").c_str()));
  // Saving the loaded plane has to reproduce the file byte for byte, header and padding included.
  EXPECT_EQ(file, read(path("g2.bmp")));
}

TEST_F(PlaneFiles, ColourBmpRoundTripIntoPlaneAndBitmap) {
  PlanePtr bgr = patterned(3, 3, 2);
  ASSERT_EQ(1, savePlaneAsBMP(bgr.get(), path("c.bmp").c_str(), false));
  EXPECT_EQ(78u, read(path("c.bmp")).size());
  Plane* plane = nullptr;
  ASSERT_EQ(1, readBMP2Plane(path("c.bmp").c_str(), &plane, false));
  // The reader allocates the plane and the caller owns it.
  PlanePtr owned(plane);
  EXPECT_EQ(3u, plane->getFormat());
  EXPECT_EQ(12u, plane->getPitch());
  for (int y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(bgr->getRow(y), plane->getRow(y), 9));

  Bitmap* bitmap = new Bitmap(BITMAP_NB8, 2, 2, 0, true);  // replaced and deleted by the reader
  ASSERT_EQ(1, readBMP2Bitmap(path("c.bmp").c_str(), &bitmap, false));
  // Ownership is taken only after the call, because the reader exchanges the pointer.
  std::unique_ptr<Bitmap> ownedBitmap(bitmap);
  EXPECT_EQ(static_cast<uint32_t>(BITMAP_BGR24), bitmap->getFormat());
  EXPECT_EQ(0, std::memcmp(bgr->getRow(1), bitmap->getPlane(0)->getRow(1), 9));
}

TEST_F(PlaneFiles, OutsideFilesOfOtherDepthsLoad) {
  // 1-bit 8 x 2 and 32-bit 2 x 2 files: read as indices and as B, G, R triples.
  write(path("one.bmp"), outsideBmp(8, 2, 1, 2, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0}));
  Bytes rows32 = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  write(path("32.bmp"), outsideBmp(2, 2, 32, 0, rows32));
  PlanePtr one(Plane::loadBMP(path("one.bmp").c_str()));
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(10u, one->getFormat());
  // BMP rows are stored bottom first, so the first row in the file ends up as row 1. The byte is
  // kept packed as stored.
  EXPECT_EQ(0xF0, one->getRow(1)[0]);
  PlanePtr deep(Plane::loadBMP(path("32.bmp").c_str()));
  ASSERT_NE(nullptr, deep);
  EXPECT_EQ(3u, deep->getFormat());
  // The stored row is expected unchanged, including the fourth byte of each pixel.
  EXPECT_EQ(0, std::memcmp(rows32.data(), deep->getRow(1), 8));
}

TEST_F(PlaneFiles, BadFilesAreRefusedWithTheirCodes) {
  Bytes good = outsideBmp(4, 2, 8, 256, Bytes(8, 7));
  Bytes ba = good;
  ba[1] = 'A';
  // Thirty bytes end in the middle of the info header.
  Bytes shortHeader(good.begin(), good.begin() + 30);
  Bytes negative = good, huge = good, pastEnd = good, truncated = good, noDepth = good;
  // A negative height marks a top-down BMP, which this reader refuses.
  put32(negative, 22, static_cast<uint32_t>(-2));
  // The product of these sizes does not fit into 32 bits, so a size check done in that width could
  // wrap and pass.
  put32(huge, 18, 0x7FFFFFFF);
  put32(huge, 22, 0x7FFFFFFF);
  put32(pastEnd, 10, 1u << 31);
  // Three of the eight pixel bytes are cut off while the header still claims them.
  truncated.resize(good.size() - 3);
  put32(noDepth, 22, 1u << 24);  // 16 M rows claimed by a file of a few bytes
  // With a depth of 0 a row takes no bytes, so any number of rows would seem to fit into the file.
  // The depth itself has to be refused.
  noDepth[28] = 0;
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {{"ba", ba, "input file is not in BMP format"},
               {"short", shortHeader, "could not be read correctly"},
               {"negative", negative, "gives sizes that the file does not hold"},
               {"huge", huge, "gives sizes that the file does not hold"},
               {"pastEnd", pastEnd, "gives sizes that the file does not hold"},
               {"truncated", truncated, "gives sizes that the file does not hold"},
               {"noDepth", noDepth, "gives sizes that the file does not hold"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(path(c.name), c.bytes);
    Plane* plane = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, readBMP2Plane(path(c.name).c_str(), &plane, false));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(c.message)) << err;
    // On failure the caller's pointer stays null, so there is nothing to free.
    EXPECT_EQ(nullptr, plane);
  }
  testing::internal::CaptureStderr();
  Plane* plane = nullptr;
  EXPECT_EQ(-1, readBMP2Plane(path("ba").c_str(), &plane, false));
  // Two messages are expected in this order: the header reader reports first, then its caller adds
  // the file name.
  EXPECT_EQ("[readBMPHeader]: input file is not in BMP format. Returning\n[readBMP2Plane]: Header of " + path("ba") +
                " could not be read correctly. Returning.\n",
            testing::internal::GetCapturedStderr());

  testing::internal::CaptureStderr();
  // An unopened file gives -2, while one opened but rejected gives -1. The saver below uses the
  // same split for a refused format and a path it cannot create.
  EXPECT_EQ(-2, readBMP2Plane(path("missing").c_str(), &plane, false));
  Bitmap* bitmap = nullptr;
  EXPECT_EQ(-2, readBMP2Bitmap(path("missing").c_str(), &bitmap, false));
  EXPECT_EQ(nullptr, Plane::loadBMP(path("missing").c_str()));
  PlanePtr rgb = patterned(2, 3, 2), grey = patterned(10, 3, 2);
  EXPECT_EQ(-1, savePlaneAsBMP(rgb.get(), path("rgb.bmp").c_str(), false));
  EXPECT_EQ(-2, savePlaneAsBMP(grey.get(), path("no/such/dir.bmp").c_str(), false));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("[readBMP2Bitmap]: cannot open file '"));
  EXPECT_NE(std::string::npos, err.find("Input plane not in appropriate format (PLANE_BGR or any 8-bit format)"));
  // The format is refused before the file is created, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(path("rgb.bmp")));
}

TEST_F(PlaneFiles, VerboseHeaderDump) {
  PlanePtr grey = patterned(10, 3, 2);
  testing::internal::CaptureStdout();
  ASSERT_EQ(1, savePlaneAsBMP(grey.get(), path("v.bmp").c_str(), true));
  const std::string out = testing::internal::GetCapturedStdout();
  // The structure holds three 4-byte fields and the 40-byte info header, 52 in total; the two
  // signature bytes are not part of it.
  EXPECT_NE(std::string::npos, out.find("Size of BMP Image Header: 52\n"));
  EXPECT_NE(std::string::npos, out.find("dwFileSize: 1086\ndwReserved: 0\ndwDataOffset: 1078\n\nInfo.biSize: 40\n"));
  EXPECT_NE(std::string::npos, out.find("Info.biClrImportant: 256\n"));
}

TEST_F(PlaneFiles, PgmSamplesByFormat) {
  // Signed samples are mapped by format: 20 and 37 store the magnitude, limited to 255, so -300
  // gives 255 and -5 gives 5. Format 16 clamps instead, and -5 gives 0.
  const struct {
    uint32_t format;
    std::vector<int16_t> samples;
    Bytes expected;
  } cases[] = {{20, {-300, -5, 7}, {255, 5, 7}}, {37, {-1, 300, 0}, {1, 255, 0}}, {16, {-5, 300, 9}, {0, 255, 9}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    PlanePtr p(Plane::allocConstruct(c.format, 3, 1, 0));
    std::memcpy(p->getData(), c.samples.data(), 6);
    ASSERT_EQ(1, p->savePGM(path("s.pgm").c_str()));
    Bytes expected = {'P', '5', '\n', '3', ' ', '1', '\n', '2', '5', '5', '\n'};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, read(path("s.pgm")));
  }
  PlanePtr yuy2(Plane::allocConstruct(5, 2, 1, 0));
  const uint8_t pairs[4] = {10, 128, 20, 130};
  std::memcpy(yuy2->getData(), pairs, 4);
  ASSERT_EQ(1, yuy2->savePGM(path("y.pgm").c_str()));
  const Bytes y = read(path("y.pgm"));
  // Only the luma bytes of the packed row are written; 128 and 130 are dropped.
  EXPECT_EQ((Bytes{10, 20}), Bytes(y.end() - 2, y.end()));
  PlanePtr bgr = patterned(3, 2, 1);
  // The savers of PGM and text return 0 on failure, unlike the negative codes of the BMP
  // functions.
  EXPECT_EQ(0, bgr->savePGM(path("bgr.pgm").c_str()));
}

TEST_F(PlaneFiles, PgmRoundTripWithAndWithoutAComment) {
  PlanePtr grey = patterned(10, 7, 4);
  ASSERT_EQ(1, grey->savePGM(path("r.pgm").c_str()));
  Bytes withComment = read(path("r.pgm"));
  const Bytes comment = {'#', ' ', 'm', 'a', 'd', 'e', '\n'};
  // Position 3 is just after "P5" and its line break, so the comment line stands before the sizes.
  withComment.insert(withComment.begin() + 3, comment.begin(), comment.end());
  write(path("c.pgm"), withComment);
  for (const char* name : {"r.pgm", "c.pgm"}) {
    SCOPED_TRACE(name);
    PlanePtr back(Plane::loadPGM(10, path(name).c_str()));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(7u, back->getWidth());
    ASSERT_EQ(4u, back->getHeight());
    // Rows are compared one at a time over 7 bytes, because the pitch may be larger than the
    // width.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(0, std::memcmp(grey->getRow(y), back->getRow(y), 7));
  }
  // P6 is the colour variant and is refused, as is a width of 0 in the next file.
  write(path("p6.pgm"), {'P', '6', '\n', '1', ' ', '1', ' ', '2', '5', '5', '\n', 0});
  write(path("zero.pgm"), {'P', '5', '\n', '0', ' ', '1', ' ', '2', '5', '5', '\n'});
  EXPECT_EQ(nullptr, Plane::loadPGM(10, path("p6.pgm").c_str()));
  EXPECT_EQ(nullptr, Plane::loadPGM(10, path("zero.pgm").c_str()));
  EXPECT_EQ(nullptr, Plane::loadPGM(10, path("missing.pgm").c_str()));
}

TEST_F(PlaneFiles, TextDump) {
  PlanePtr words(Plane::allocConstruct(16, 2, 2, 0));
  const int16_t row0[2] = {-7, 300}, row1[2] = {0, 1};
  std::memcpy(words->getRow(0), row0, 4);
  std::memcpy(words->getRow(1), row1, 4);
  ASSERT_EQ(1, words->saveText(path("w.txt").c_str()));
  const Bytes text = read(path("w.txt"));
  // Every sample is followed by a space, the last one in a row included.
  EXPECT_EQ("-7 300 \n0 1 \n", std::string(text.begin(), text.end()));
  EXPECT_EQ(0, words->saveText(path("no/such/w.txt").c_str()));
}

}  // namespace
