// Tests of the OLE pictures: loading BMP files by path and from streams, their bitmap, size and
// saved form, and the failures of the loaders.
#include "platform/com/olepicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/com/base/comerror.h"
#include "platform/com/runtime/MemoryStream.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pixel.h"
#include "tests/support/Bmp24.h"

namespace {

// A 24-bit BMP of `width` x `height`: pixel (x, y) is red x * 10, green y * 10, blue 7.
std::vector<uint8_t> gradientBmp(int width, int height) {
  // The callback packs a pixel as 0xRRGGBB, whereas a COLORREF keeps red in the low byte; the
  // tests therefore compare with RGB().
  return bmp24(width, height, [](int x, int y) { return uint32_t(x * 10) << 16 | uint32_t(y * 10) << 8 | 7; });
}

class OlePictureTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes running at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("olepicture-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::u16string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = folder / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a loader opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file.u16string();
  }
  // The colour of pixel (x, y) of the picture's bitmap.
  static COLORREF pixelOf(IPicture* picture, int x, int y) {
    OLE_HANDLE handle = 0;
    // The handle remains the picture's property, so it is only borrowed here and not deleted.
    picture->get_Handle(&handle);
    const HDC memory = CreateCompatibleDC(0);
    const HGDIOBJ previous = SelectObject(memory, handle);
    const COLORREF colour = GetPixel(memory, x, y);
    // The bitmap has to leave the memory DC before the DC is deleted, so that the picture can have
    // it selected again later.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return colour;
  }
  std::filesystem::path folder;
};

TEST_F(OlePictureTest, LoadsABitmapFromAPath) {
  std::u16string path = write("p.bmp", gradientBmp(5, 3));
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, OleLoadPicturePath(path.data(), nullptr, 0, 0, IID_IPicture, reinterpret_cast<void**>(&picture)));
  SHORT type = 0;
  // Starts at a nonzero value so that the expected 0 must really have been written.
  DWORD attributes = 99;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Type(&type);
  picture->get_Attributes(&attributes);
  picture->get_Width(&width);
  picture->get_Height(&height);
  EXPECT_EQ(PICTYPE_BITMAP, type);
  EXPECT_EQ(0u, attributes);
  // HIMETRIC units are 2540 to the inch: 5 * 2540 / 96 = 132.3 gives 132, and 3 * 2540 / 96 = 79.4
  // gives 79.
  EXPECT_EQ(132, width);  // 5 pixels at 96 per inch
  EXPECT_EQ(79, height);
  // Pixel (4, 2) is in the last row, so an image loaded upside down would show green 0 instead of
  // 20.
  EXPECT_EQ(RGB(40, 20, 7), pixelOf(picture, 4, 2));
  picture->Release();
}

TEST_F(OlePictureTest, SavesAndLoadsThroughAStream) {
  std::u16string path = write("p.bmp", gradientBmp(4, 4));
  IPersistStream* persist = nullptr;
  ASSERT_EQ(S_OK,
            OleLoadPicturePath(path.data(), nullptr, 0, 0, IID_IPersistStream, reinterpret_cast<void**>(&persist)));
  ULARGE_INTEGER size{};
  ASSERT_EQ(S_OK, persist->GetSizeMax(&size));
  // 14 bytes of file header and 40 of info header, then 4 x 4 pixels at 4 bytes each: the saved
  // form has 32 bits per pixel although the source file had 24.
  EXPECT_EQ(54u + 64u, size.QuadPart);
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, kvcom::createMemoryStream(IID_IStream, reinterpret_cast<void**>(&stream)));
  ASSERT_EQ(S_OK, persist->Save(stream, FALSE));
  // Saving leaves the position behind the written data, so the stream must be rewound before
  // loading.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  IPicture* copy = nullptr;
  ASSERT_EQ(S_OK, OleLoadPicture(stream, static_cast<LONG>(size.QuadPart), FALSE, IID_IPicture,
                                 reinterpret_cast<void**>(&copy)));
  EXPECT_EQ(RGB(30, 10, 7), pixelOf(copy, 3, 1));
  copy->Release();
  stream->Release();
  persist->Release();
}

TEST_F(OlePictureTest, ReportsWhatCannotBeLoaded) {
  std::u16string missing = (folder / "missing.bmp").u16string();
  std::u16string junk = write("junk.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
  // A non-null start value proves that a failed load resets the pointer.
  void* picture = reinterpret_cast<void*>(1);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
            OleLoadPicturePath(missing.data(), nullptr, 0, 0, IID_IPictureDisp, &picture));
  EXPECT_EQ(nullptr, picture);
  EXPECT_EQ(E_FAIL, OleLoadPicturePath(junk.data(), nullptr, 0, 0, IID_IPictureDisp, &picture));
  std::vector<uint8_t> cut = gradientBmp(8, 8);
  // The headers stay whole and promise 8 x 8 pixels, but the last 10 bytes of pixel data are gone.
  cut.resize(cut.size() - 10);
  std::u16string shortFile = write("short.bmp", cut);
  EXPECT_EQ(E_FAIL, OleLoadPicturePath(shortFile.data(), nullptr, 0, 0, IID_IPictureDisp, &picture));
}

}  // namespace
