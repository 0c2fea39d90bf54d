// ansi_text.cpp - Windows-1252: bytes 0x80-0x9F differ from Latin-1, every other byte is its
// own code point.
#include "platform/files/ansi_text.h"

#include <algorithm>
#include <iterator>

namespace kvfiles {
namespace {

// Converts between Windows-1252 bytes and UTF-16 with one table for bytes 0x80 to 0x9F, indexed in
// one direction and searched in the other.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

std::u16string utf16FromAnsi(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A signed char would make byte 0x80 negative and miss the range test; as unsigned it picks
    // entry 0, U+20AC.
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
  }
  return out;
}

bool ansiFromUtf16(std::u16string_view text, std::string* out) {
  out->clear();
  for (const char16_t unit : text) {
    const auto* found = std::find(std::begin(kHighControls), std::end(kHighControls), unit);
    if (found != std::end(kHighControls)) {
      *out += static_cast<char>(0x80 + (found - std::begin(kHighControls)));
    } else if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      *out += static_cast<char>(unit);
    } else {
      // U+0085 ends here, since byte 0x85 stands for U+2026, and so does any surrogate. `out` then
      // holds the part converted so far.
      return false;
    }
  }
  return true;
}

}  // namespace kvfiles
