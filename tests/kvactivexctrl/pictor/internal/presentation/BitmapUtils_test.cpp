// The display utilities: sample conversions, path texts, the DirectDraw error and painting into
// windows through the back-buffer header.
#include "kvactivexctrl/pictor/internal/presentation/BitmapUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/GdiTest.h"

namespace {

// Holds either R, G, B or Y, Cb, Cr, in that order. Equality and the stream operator below let
// EXPECT_EQ compare a whole triple, so a failure prints the three samples together.
struct Sample3 {
  int a, b, c;
  bool operator==(const Sample3&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Sample3& s) {
  return out << '(' << s.a << ", " << s.b << ", " << s.c << ')';
}

Sample3 toYCbCr(int r, int g, int b) { return {rgbToY(r, g, b), rgbToCb(r, g, b), rgbToCr(r, g, b)}; }
Sample3 toRgb(int y, int cb, int cr) { return {yCrToR(y, cb, cr), yCbCrToG(y, cb, cr), yCbToB(y, cb, cr)}; }

// Each direction has its own table because the conversions are not exact inverses. Pure red (255,
// 0, 0) gives (81, 90, 240), and converting that back gives a red of 254.
TEST(YCbCrSamples, ConvertKnownColours) {
  const struct {
    Sample3 rgb, yCbCr;
  } forth[] = {{{0, 0, 0}, {16, 128, 128}},
               {{255, 255, 255}, {235, 128, 128}},
               {{255, 0, 0}, {81, 90, 240}},
               {{0, 0, 255}, {41, 240, 110}}};
  for (const auto& c : forth) EXPECT_EQ(c.yCbCr, toYCbCr(c.rgb.a, c.rgb.b, c.rgb.c)) << c.rgb;

  const struct {
    Sample3 yCbCr, rgb;
  } back[] = {{{16, 128, 128}, {0, 0, 0}},
              {{235, 128, 128}, {255, 255, 255}},
              {{81, 90, 240}, {254, 0, 0}},  // pure red does not survive the round trip
              {{0, 0, 0}, {0, 136, 0}},      // clamped at both ends
              {{255, 255, 255}, {255, 125, 255}}};
  for (const auto& c : back) EXPECT_EQ(c.rgb, toRgb(c.yCbCr.a, c.yCbCr.b, c.yCbCr.c)) << c.yCbCr;

  // The blue coefficient is 516.411: 516.412 would give 177 here.
  EXPECT_EQ(176, yCbToB(3, 223, 0));
}

// Equal channels must give neutral chroma, 128 in both samples, and neutral chroma must give equal
// channels again. Black maps to a luma of 16 and white to 235, which leaves 220 codes for 256 grey
// levels. Some levels therefore have to come back one off.
TEST(YCbCrSamples, GreyLevelsComeBackWithinOneLevel) {
  for (int level = 0; level < 256; ++level) {
    SCOPED_TRACE(level);
    const Sample3 yCbCr = toYCbCr(level, level, level);
    EXPECT_EQ(128, yCbCr.b);
    EXPECT_EQ(128, yCbCr.c);
    const Sample3 rgb = toRgb(yCbCr.a, yCbCr.b, yCbCr.c);
    EXPECT_EQ(rgb.a, rgb.b);
    EXPECT_EQ(rgb.a, rgb.c);
    EXPECT_LE(std::abs(rgb.a - level), 1);
  }
  // Fixes the direction of the rounding as well as its size: 4 comes back as 3 and 46 as 47, while
  // both ends stay exact. The first element spells out std::pair so that the braces after it can
  // take the same type.
  for (const auto& [level, back] : {std::pair{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}, {4, 3}, {46, 47}}) {
    const Sample3 yCbCr = toYCbCr(level, level, level);
    EXPECT_EQ(back, toRgb(yCbCr.a, yCbCr.b, yCbCr.c).a) << level;
  }
}

// Copies one char into one UTF-16 unit without decoding, and narrow drops the high byte again.
// This pair suits only ASCII text such as the paths below.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string narrow(const WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// The narrow and wide functions must agree on each path. The last dot starts the extension, so
// "a.b.bmp" splits into "a.b" and "bmp". A base name longer than 1023 characters is cut: the name
// of 1100 characters comes back as its first 1023.
TEST(PathText, PiecesOfPathsInBothForms) {
  const std::string longName(1100, 'n');
  const struct {
    std::string path, lastBackslashAt, extension, base;
  } cases[] = {
      {"C:\\dir\\name.ext", "\\name.ext", "ext", "name"},
      {"a.b.bmp", "", "bmp", "a.b"},
      {"C:\\dir\\noext", "\\noext", "", "noext"},
      {"C:\\dir\\.ext", "\\.ext", "ext", ""},
      {"C:\\dir\\", "\\", "", ""},
      {"C:\\" + longName + ".bmp", "\\" + longName + ".bmp", "bmp", std::string(1023, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40));
    const std::u16string w = wide(c.path);
    const char* slash = lastBackslashA(c.path.c_str());
    // The functions return null when the path has no backslash, and the table writes that as an
    // empty text. A trailing backslash is different: it is found and gives "\".
    EXPECT_EQ(c.lastBackslashAt, slash ? std::string(slash) : "");
    const WCHAR* wideSlash = lastBackslash(w.c_str());
    EXPECT_EQ(c.lastBackslashAt, wideSlash ? narrow(wideSlash) : "");
    EXPECT_EQ(c.extension, fileExtensionA(c.path.c_str()));
    EXPECT_EQ(c.extension, narrow(fileExtension(w.c_str())));
    EXPECT_EQ(c.base, baseNameA(c.path.c_str()));
    EXPECT_EQ(c.base, narrow(baseName(w.c_str())));
  }
  const std::string noDot = "C:\\dir\\file";
  // Compares addresses, not texts. Without a dot the result must point at the path's own
  // terminator, so a pointer to a separate empty literal would fail here.
  EXPECT_EQ(noDot.c_str() + noDot.size(), fileExtensionA(noDot.c_str())) << "the empty text at the path's end";
}

// A directory of 1023 characters fits, and one of 1024 gives null instead of a shortened text,
// unlike the base name, which is cut. A path without a backslash still succeeds, with an empty
// directory.
TEST(PathText, DirectoryPartFitsItsBuffer) {
  const struct {
    std::string path;
    bool fits;
    std::string directory;
  } cases[] = {
      {"C:\\dir\\name.ext", true, "C:\\dir"},
      {"name.ext", true, ""},
      {std::string(1023, 'd') + "\\f", true, std::string(1023, 'd')},
      {std::string(1024, 'd') + "\\f", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    const char* a = directoryPartA(c.path.c_str());
    const std::u16string w = wide(c.path);
    const WCHAR* wd = directoryPart(w.c_str());
    // These must be assertions that end the test, since a null result where the table expects a
    // text would be read further down.
    ASSERT_EQ(c.fits, a != nullptr);
    ASSERT_EQ(c.fits, wd != nullptr);
    if (!c.fits) continue;
    EXPECT_EQ(c.directory, a);
    EXPECT_EQ(c.directory, narrow(wd));
  }
}

TEST(JDDException, CarriesAnOwnedCopyOfTheCallName) {
  // A writable array, so that the name can be changed after the exception is built. If the
  // exception kept only the pointer, the text would read "XetDisplayMode".
  char name[] = "SetDisplayMode";
  try {
    JDDException error(name, static_cast<HRESULT>(0x88760091));
    name[0] = 'X';
    throw error;
  } catch (JDDException caught) {
    // Catching by value has already copied the exception once, and this makes another copy. The
    // texts must match while their addresses differ, which shows that each object has its own
    // storage.
    const JDDException copy(caught);
    EXPECT_STREQ("SetDisplayMode", caught.text());
    EXPECT_STREQ("SetDisplayMode", copy.text());
    EXPECT_NE(caught.text(), copy.text());
    EXPECT_EQ(static_cast<HRESULT>(0x88760091), copy.code());
  }
}

using Painting = GdiTest;

// Checks the layout byte by byte: a 40-byte header followed by three 4-byte colour masks makes 52
// bytes. The height of -2 marks rows stored from the top and reads back as 0xFFFFFFFE.
TEST_F(Painting, BitmapInfo32DescribesThe32BitBackBuffer) {
  const BitmapInfo32 holder = BitmapInfo32::makeBitmapInfo32();
  ASSERT_NE(nullptr, holder.header());
  *holder.width() = 64;
  *holder.height() = -2;
  uint8_t block[52];
  std::memcpy(block, holder.header(), sizeof block);
  const auto word = [&](int at) {
    // Joins four bytes, lowest first. The top byte is widened to unsigned before the shift because
    // moving it into the sign bit of an int would be wrong for values from 0x80.
    return block[at] | block[at + 1] << 8 | block[at + 2] << 16 | uint32_t{block[at + 3]} << 24;
  };
  EXPECT_EQ(52u, word(0));
  EXPECT_EQ(64u, word(4));
  EXPECT_EQ(0xFFFFFFFEu, word(8));
  // Two 16-bit fields share this word: 1 in the low half and 32, which is 0x20, in the high half.
  EXPECT_EQ(0x00200001u, word(12)) << "one plane, 32 bits per pixel";
  for (int at = 16; at < 40; at += 4) EXPECT_EQ(0u, word(at)) << at;
  EXPECT_EQ(0x00FF0000u, word(40));
  EXPECT_EQ(0x0000FF00u, word(44));
  EXPECT_EQ(0x000000FFu, word(48));
}

TEST_F(Painting, StretchDibToWindowPaintsTheBackBuffer) {
  const HWND hwnd = makeWindow(4, 2);
  const BitmapInfo32 holder = BitmapInfo32::makeBitmapInfo32();
  *holder.width() = 64;  // the buffer is wider than the picture, rows top row first
  *holder.height() = -2;
  std::vector<uint32_t> buffer(64 * 2);
  for (int x = 0; x < 2; ++x) {
    // The second row starts at index 64, the buffer's width, and not at 2. Taking the picture's
    // width as the row length would paint the wrong pixels in the lower row.
    buffer[x] = at(x, 0);
    buffer[64 + x] = at(x, 1);
  }
  // The 2 x 2 picture doubled across the window.
  EXPECT_EQ(
      2, holder.stretchDibToWindow(hwnd, buffer.data(), RECT{0, 0, 2, 2}, RECT{0, 0, 4, 2}, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ((std::vector<uint32_t>{at(0, 0), at(0, 0), at(1, 0), at(1, 0), at(0, 1), at(0, 1), at(1, 1), at(1, 1)}),
            pixelsOf(hwnd));
  // One pixel into a context the caller owns.
  const HDC hdc = GetDC(hwnd);
  // The source pixel (1, 1) goes to column 3 of the top row, index 3 in the window's pixels. The
  // result counts the copied lines, so it is 1 here and 2 above.
  EXPECT_EQ(1, holder.stretchDibToDc(hdc, buffer.data(), RECT{1, 1, 2, 2}, RECT{3, 0, 4, 1}, DIB_RGB_COLORS, SRCCOPY));
  // Succeeds only if the painting call left the caller's context unreleased.
  EXPECT_EQ(1, ReleaseDC(hwnd, hdc));
  EXPECT_EQ(at(1, 1), pixelsOf(hwnd)[3]);
}

TEST_F(Painting, StretchToWindowFillsTheClientAreaAndLeavesTheBitmapFree) {
  const HWND hwnd = makeWindow(4, 4);
  const HDC screen = GetDC(hwnd);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  const HGDIOBJ stock = SelectObject(memory, bitmap);
  const std::vector<uint32_t> picture = numbered(2, 2);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  StretchDIBits(memory, 0, 0, 2, 2, 0, 0, 2, 2, picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  // The bitmap must leave this context before it is passed on, because GDI lets a bitmap be
  // selected into only one context at a time.
  SelectObject(memory, stock);
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);

  // The bitmap is 8 x 8 but only its 2 x 2 corner holds the picture, so the size arguments must
  // limit the source. Each pixel then covers a 2 x 2 block of the window. Success is 0.
  EXPECT_EQ(0, stretchToWindow(hwnd, bitmap, 2, 2));
  const std::vector<uint32_t> shown = pixelsOf(hwnd);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x / 2, y / 2), shown[y * 4 + x]) << x << ',' << y;
  // GDI does not delete a bitmap that is still selected into a context, so this fails if
  // stretchToWindow leaves it selected.
  EXPECT_EQ(TRUE, DeleteObject(bitmap)) << "the bitmap is no longer selected anywhere";
}

}  // namespace
