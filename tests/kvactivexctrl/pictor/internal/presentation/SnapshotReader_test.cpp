// Reading BMP files back into descriptors: as stored, expanded to 32 bits, longer information
// headers, and the files that are refused.
#include "kvactivexctrl/pictor/internal/presentation/SnapshotReader.h"

#include <gtest/gtest.h>

#include "kvactivexctrl/pictor/internal/presentation/SnapshotWriter.h"
#include "kvapi/kvutils/leaktrace/LeakTracer.h"
#include "tests/kvactivexctrl/pictor/internal/presentation/SnapshotFiles.h"

namespace {

// Frees what a successful load handed over.
struct Loaded {
  DibDescriptor d{};
  ~Loaded() {
    leakFree(d.pixels);
    leakFree(d.palette);
  }
};

class SnapshotReaderTest : public SnapshotTest {
 protected:
  // A 3 x 2 picture of distinct colours with an unused fourth byte of 0x5A, saved at `bits`.
  std::string saved(int bits) {
    pixels.clear();
    for (int i = 0; i < 6; ++i)
      pixels.insert(pixels.end(), {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(200 - 30 * i),
                                   static_cast<uint8_t>(17 + 45 * i), 0x5A});
    DibDescriptor d = rgbDescriptor(pixels, 3, 2, 12, bits);
    const std::string path = pathOf("saved" + std::to_string(bits) + ".bmp");
    EXPECT_EQ(1, convertSnapshot(path.c_str(), &d));
    return path;
  }
  std::vector<uint8_t> pixels;
};

TEST_F(SnapshotReaderTest, ExpandedTo32BitsGivesBackTheSavedPixels) {
  // Each case: the saved depth and what a pixel's blue, green, red come back as.
  const struct {
    int bits;
    int mask;  // the bits of each component the file keeps
  } cases[] = {{24, 0xFF}, {32, 0xFF}, {16, 0xF8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Loaded loaded;
    loaded.d.flags = kDibExpand32;
    ASSERT_EQ(1, loadBmp(saved(c.bits).c_str(), &loaded.d));
    EXPECT_EQ(static_cast<uint32_t>(c.bits), loaded.d.bits);
    EXPECT_EQ(32, loaded.d.info.biBitCount);
    EXPECT_EQ(12, loaded.d.pitch);
    EXPECT_EQ(24u, loaded.d.info.biSizeImage);
    EXPECT_EQ(kDibExpand32 | kDibPitch, loaded.d.flags);
    EXPECT_EQ(nullptr, loaded.d.palette);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const int expected = i % 4 == 3 ? (c.bits == 32 ? 0x5A : 0) : pixels[i] & c.mask;
      EXPECT_EQ(expected, loaded.d.pixels[i]) << "byte " << i;
    }
  }
}

TEST_F(SnapshotReaderTest, PaletteFilesLoadAsStoredOrExpanded) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    const std::string path = saved(bits);
    const std::vector<uint8_t> file = readAll(path);
    const size_t offset = u32(file, 10), stride = 4;

    Loaded stored;
    ASSERT_EQ(1, loadBmp(path.c_str(), &stored.d));
    EXPECT_EQ(kDibPitch | kDibOwnPalette, stored.d.flags);
    EXPECT_EQ(static_cast<uint32_t>(bits), stored.d.bits);
    EXPECT_EQ(4, stored.d.pitch);
    ASSERT_NE(nullptr, stored.d.palette);
    EXPECT_EQ(255, stored.d.palette[(1 << bits) - 1].rgbRed);
    for (int row = 0; row < 2; ++row) {
      const size_t bytes = (bits * 3 + 7) / 8;
      EXPECT_EQ(std::vector<uint8_t>(file.begin() + offset + stride * (1 - row),
                                     file.begin() + offset + stride * (1 - row) + bytes),
                std::vector<uint8_t>(stored.d.pixels + 4 * row, stored.d.pixels + 4 * row + bytes))
          << "memory row " << row;
    }

    Loaded expanded;
    expanded.d.flags = kDibExpand32;
    ASSERT_EQ(1, loadBmp(path.c_str(), &expanded.d));
    for (int i = 0; i < 6; ++i) {
      const uint8_t* p = expanded.d.pixels + 4 * i;
      EXPECT_EQ(p[0], p[1]) << "grey pixel " << i;
      EXPECT_EQ(p[0], p[2]) << "grey pixel " << i;
      EXPECT_EQ(0, p[3]);
    }
  }
  // At 8 bits every pixel comes back as the grey level nearest to its three components.
  Loaded grey;
  grey.d.flags = kDibExpand32;
  ASSERT_EQ(1, loadBmp(saved(8).c_str(), &grey.d));
  EXPECT_EQ(72, grey.d.pixels[0]) << "red 17, green 200, blue 0: mean 72.3";
}

TEST_F(SnapshotReaderTest, PaletteFollowsALongerInformationHeader) {
  // An 8-bit 1 x 1 file with a 124-byte information header: the palette starts at 138.
  std::vector<uint8_t> file(138 + 1024 + 4, 0);
  file[0] = 'B', file[1] = 'M';
  putU32(file, 2, static_cast<uint32_t>(file.size()));
  putU32(file, 10, 138 + 1024);
  putU32(file, 14, 124);
  putU32(file, 18, 1);
  putU32(file, 22, 1);
  file[26] = 1, file[28] = 8;
  for (int i = 54; i < 138; ++i) file[i] = 0xCC;  // the header's further fields
  putU32(file, 138 + 4 * 7, 0x00302010);          // entry 7: blue 0x10, green 0x20, red 0x30
  file[138 + 1024] = 7;
  const std::string path = pathOf("v5.bmp");
  writeAll(path, file);
  Loaded loaded;
  loaded.d.flags = kDibExpand32;
  ASSERT_EQ(1, loadBmp(path.c_str(), &loaded.d));
  EXPECT_EQ((std::vector<uint8_t>{0x10, 0x20, 0x30, 0}), std::vector<uint8_t>(loaded.d.pixels, loaded.d.pixels + 4));
}

TEST_F(SnapshotReaderTest, RefusesBrokenAndLyingFiles) {
  const std::vector<uint8_t> good = readAll(saved(8));  // 1078 + 2 rows of 4 bytes
  const struct {
    const char* name;
    size_t at;
    uint32_t value;  // written as 32 bits at `at`; SIZE_MAX cuts the file to `value` bytes
  } cases[] = {
      {"not BM", 0, 0x00004D41},
      {"2 bits per pixel", 28, 2},
      {"pixel offset inside the palette", 10, 1077},
      {"width 0", 18, 0},
      {"negative height", 22, 0xFFFFFFFE},
      {"size beyond 1 GiB", 18, 0x7FFFFFFF},
      {"rows past the end of the file", 22, 3},
      {"offset past the end of the file", 10, 5000},
      {"cut within the headers", SIZE_MAX, 40},
      {"cut within the palette", SIZE_MAX, 600},
      {"cut within the last row", SIZE_MAX, 1078 + 4 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = good;
    if (c.at == SIZE_MAX)
      file.resize(c.value);
    else if (c.at == 28)
      file[28] = static_cast<uint8_t>(c.value);
    else
      putU32(file, c.at, c.value);
    const std::string path = pathOf("broken.bmp");
    writeAll(path, file);
    DibDescriptor d{};
    d.flags = kDibExpand32;
    d.palette = reinterpret_cast<RGBQUAD*>(&d);  // overwritten with null
    EXPECT_EQ(0, loadBmp(path.c_str(), &d));
    EXPECT_EQ(nullptr, d.palette);
    EXPECT_EQ(nullptr, d.pixels);
    EXPECT_EQ(kDibExpand32, d.flags);
  }
  DibDescriptor d{};
  EXPECT_EQ(0, loadBmp(pathOf("absent.bmp").c_str(), &d));
}

}  // namespace
