// ProviderFiles_test.cpp - the bitmap and raw dumps, byte for byte.
#include "surveillance/KVService/SecurityProvider/Common/ProviderFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/ThrownText.h"

using namespace kvsec_provider;

namespace {

// Writes bitmaps and raw dumps into a folder made for each test, then reads the files back and
// compares them at byte level. SetUp makes the folder before the test body runs, and TearDown
// removes it with its contents. The tests reach it through two helpers, one that builds a full
// path and one that returns a file's bytes.
class ProviderFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kv-providerfiles-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }
  // A file that cannot be opened comes back as an empty vector, so tests assert the size before
  // they index into the result.
  std::vector<uint8_t> read(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static int32_t word(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value;
    // The copy avoids an unaligned read, since offsets such as 2 and 6 are not multiples of 4.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  }

  std::filesystem::path dir;
};

TEST_F(ProviderFiles, BitmapOfTwoByTwoAt24BitsIsSeventyBytesTopDown) {
  const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_TRUE(writeBitmap(2, 2, 24, path("a.bmp").c_str(), pixels, sizeof pixels));
  const std::vector<uint8_t> file = read("a.bmp");
  // 14 + 40 header bytes, 4 zero bytes and 12 pixel bytes make 70. A row here is 2 * 3 = 6 bytes
  // and is stored without padding.
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(word(file, 2), 70);             // file size
  EXPECT_EQ(word(file, 6), 0);              // reserved
  EXPECT_EQ(word(file, 10), 58);            // pixel offset
  EXPECT_EQ(word(file, 14), 40);            // header size
  EXPECT_EQ(word(file, 18), 2);             // width
  EXPECT_EQ(word(file, 22), -2);            // height: rows top-down
  // The shift binds before the or, so the word holds 1 in its low half and 24 in its high half.
  EXPECT_EQ(word(file, 26), 1 | 24 << 16);  // planes, bit count
  EXPECT_EQ(word(file, 54), 0);             // the 4 zero bytes
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 58, file.end()), std::vector<uint8_t>(pixels, pixels + 12));
}

TEST_F(ProviderFiles, StreamBitmapUsesTheStreamsHeaderAndNeedsADescription) {
  const uint32_t videoValues[5] = {352, 288, 1, 2500, 0};
  SoftCam camera(videoValues);
  const uint8_t pixel[4] = {9, 9, 9, 9};
  ASSERT_TRUE(writeStreamBitmap(camera, path("s.bmp").c_str(), pixel, sizeof pixel));
  const std::vector<uint8_t> file = read("s.bmp");
  // The 58 bytes before the pixels plus the 4 given here; the pixel count is not checked against
  // 352 x 288.
  ASSERT_EQ(file.size(), 62u);
  EXPECT_EQ(word(file, 18), 352);
  // The height keeps the stream's positive sign, where writeBitmap stores it negated.
  EXPECT_EQ(word(file, 22), 288);

  // Without a description the call returns false before it creates a file.
  camera.setStreamInfo(nullptr);
  EXPECT_FALSE(writeStreamBitmap(camera, path("none.bmp").c_str(), pixel, sizeof pixel));
  EXPECT_FALSE(std::filesystem::exists(path("none.bmp")));
}

TEST_F(ProviderFiles, RawFileIsTheBytesAndReplacesOlderContent) {
  const char longer[] = "much older content";
  const char bytes[] = "raw";
  ASSERT_TRUE(writeRawFile(path("r.bin").c_str(), longer, sizeof longer - 1));
  // The second content is shorter than the first, 3 bytes against 18, so a file that was not
  // truncated would show a leftover tail.
  ASSERT_TRUE(writeRawFile(path("r.bin").c_str(), bytes, 3));
  EXPECT_EQ(read("r.bin"), (std::vector<uint8_t>{'r', 'a', 'w'}));
}

TEST_F(ProviderFiles, FileThatCannotBeCreatedRaises) {
  // The parent folder is never made, which is what makes the creation fail.
  const std::string missing = (dir / "no-such-folder" / "x.bin").string();
  EXPECT_NE(thrownText([&] { writeRawFile(missing.c_str(), "x", 1); }), "");
}

}  // namespace
