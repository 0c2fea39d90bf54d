// BitmapFont.h - the built-in fixed font and its painters into picture memory.
//
// BuiltinFont holds 101 glyphs of 11 rows: the ASCII printable characters and the six letters
// æ ø å Æ Ø Å (ISO 8859-1 codes 0xE6, 0xF8, 0xE5, 0xC6, 0xD8, 0xC5). A glyph row is a text of
// blanks and stars ("*" a set pixel), all rows of a glyph as long as its width (1 to 7 columns);
// row 0 is the top. Capitals, digits and most signs stand on rows 0..8, small letters have their
// x-height on rows 3..8, descenders reach rows 9 and 10.
//
// Text is laid out glyph after glyph with two blank columns between them; a text's advance is
// the sum of its glyphs' widths + 2 each. Only set pixels are painted (no background), and nothing
// is clipped: the caller keeps the text inside its memory, counting one luma sample past a glyph's
// width in the packed and planar forms.
//   16:     2-byte pixels, pitch in pixels; a set pixel gets the bytes 255, 0.
//   Yuy2:   packed YCbCr 4:2:2 (Y0 Cb Y1 Cr), pitch in pixels; a glyph starts at x rounded down
//           to even; a set pixel paints its own luma and the next pixel's, and the chroma of the
//           pairs they belong to.
//   Planar: planar YCbCr 4:2:2, pitches in bytes; a set pixel paints luma x and x + 1 and the
//           chroma sample x / 2.
// The formatted forms format with printf rules into 2048 bytes (a longer text is cut to 2047
// characters) and lay the text out the same way.
//
// Thread safety: the table is constant; the painters write only the caller's memory.
#pragma once

#include <cstdint>

inline constexpr int kBuiltinGlyphCount = 101;
inline constexpr int kBuiltinGlyphRows = 11;

struct BuiltinGlyph {
  uint8_t code;
  uint8_t width;
  const char* rows[kBuiltinGlyphRows];
};

extern const BuiltinGlyph BuiltinFont[kBuiltinGlyphCount];

// The glyph of `character`, taken as an unsigned byte; a tab is a space, and a character without
// a glyph gets the glyph of "*". Never null.
const BuiltinGlyph* findGlyph(char character);
int32_t glyphWidth(const BuiltinGlyph* glyph);

// Each glyph painter returns the glyph's width, each text painter the text's advance (0 for an
// empty text). (x, y) is the top-left corner of the first glyph.
int32_t drawGlyph16(const BuiltinGlyph* glyph, int32_t x, int32_t y, uint8_t* base, int32_t pitch);
int32_t drawText16(const char* text, int32_t x, int32_t y, uint8_t* base, int32_t pitch);
void drawText16f(uint8_t* base, int32_t x, int32_t y, int32_t pitch, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

int32_t drawGlyphYuy2(const BuiltinGlyph* glyph, int32_t x, int32_t y, uint8_t* base, int32_t pitch, uint8_t luma,
                      uint8_t cb, uint8_t cr);
int32_t drawTextYuy2(const char* text, int32_t x, int32_t y, uint8_t* base, int32_t pitch, uint8_t luma, uint8_t cb,
                     uint8_t cr);
void drawTextYuy2f(uint8_t* base, int32_t x, int32_t y, int32_t pitch, uint8_t luma, uint8_t cb, uint8_t cr,
                   const char* format, ...) __attribute__((format(printf, 8, 9)));

int32_t drawGlyphPlanar(const BuiltinGlyph* glyph, int32_t x, int32_t y, uint8_t* yPlane, uint8_t* cbPlane,
                        uint8_t* crPlane, int32_t yPitch, int32_t cbPitch, int32_t crPitch, uint8_t luma, uint8_t cb,
                        uint8_t cr);
int32_t drawTextPlanar(const char* text, int32_t x, int32_t y, uint8_t* yPlane, uint8_t* cbPlane, uint8_t* crPlane,
                       int32_t yPitch, int32_t cbPitch, int32_t crPitch, uint8_t luma, uint8_t cb, uint8_t cr);
void drawTextPlanarf(uint8_t* yPlane, uint8_t* cbPlane, uint8_t* crPlane, int32_t x, int32_t y, int32_t yPitch,
                     int32_t cbPitch, int32_t crPitch, uint8_t luma, uint8_t cb, uint8_t cr, const char* format, ...)
    __attribute__((format(printf, 12, 13)));
