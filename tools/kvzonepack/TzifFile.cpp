// TzifFile.cpp - the header counts, the version 1 block and, for later versions, the 64-bit block
// and the footer.
#include "tools/kvzonepack/TzifFile.h"

namespace {

// Decodes a TZif file in one forward pass with a Cursor shared by the header, block and footer
// readers. A header yields the counts that fix the size of the block after it. Version 1 data ends
// after the first block; for later versions a second header, a block with 8-byte times and the
// footer follow. Each reader returns false with a reason in error, which stops the pass.
constexpr size_t kHeaderSize = 44;

struct Counts {
  uint32_t ut, standard, leap, times, types, characters;
};

class Cursor {
 public:
  Cursor(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}
  // Since at never exceeds size, the subtraction cannot wrap, whereas at + count could for a huge
  // count.
  bool has(size_t count) const { return count <= size - at; }
  uint64_t take(size_t width) {  // big-endian, REQUIRES has(width)
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | bytes[at++];
    return value;
  }
  size_t position() const { return at; }

 private:
  const uint8_t* bytes;
  size_t size;
  size_t at = 0;
};

bool readHeader(Cursor& cursor, char& version, Counts& counts, std::string& error) {
  // The single check covers the whole header: 4 bytes of magic, 1 of version, 15 skipped and six
  // counts of 4 bytes make 44.
  if (!cursor.has(kHeaderSize) || cursor.take(4) != 0x545A6966u) {  // "TZif"
    error = "not a TZif file";
    return false;
  }
  version = static_cast<char>(cursor.take(1));
  for (int i = 0; i < 15; ++i) cursor.take(1);
  // The order is that of the counts in the file and must not change.
  uint32_t* fields[] = {&counts.ut, &counts.standard, &counts.leap, &counts.times, &counts.types, &counts.characters};
  for (uint32_t* field : fields) *field = static_cast<uint32_t>(cursor.take(4));
  if (counts.types == 0) {
    error = "no local time types";
    return false;
  }
  // readBlock() relies on this: it uses the indicator's position as an index into out.types.
  if ((counts.ut != 0 && counts.ut != counts.types) || (counts.standard != 0 && counts.standard != counts.types)) {
    error = "indicator counts differ from the type count";
    return false;
  }
  return true;
}

// With 2 times, 2 types, 8 characters and nothing else, 4-byte times give 10 + 12 + 8 = 30 bytes
// and 8-byte times 18 + 12 + 8 = 38.
size_t blockSize(const Counts& c, size_t timeWidth) {
  return size_t{c.times} * (timeWidth + 1) + size_t{c.types} * 6 + c.characters + size_t{c.leap} * (timeWidth + 4) +
         c.standard + c.ut;
}

// Reads one data block whose times are `timeWidth` bytes wide.
bool readBlock(Cursor& cursor, const Counts& c, size_t timeWidth, TzifData& out, std::string& error) {
  // Meets the precondition of every take() below, so the loops need no checks of their own.
  if (!cursor.has(blockSize(c, timeWidth))) {
    error = "truncated data block";
    return false;
  }
  // Drops what the version 1 block left behind when the 64-bit block is read into the same object.
  out = TzifData{};
  // Sign-extends the time: for 4 bytes the shift is 32, so FFFFFFFF moves to the top half and
  // comes back as -1. For 8 bytes it is 0.
  const int shift = 64 - 8 * static_cast<int>(timeWidth);
  for (uint32_t i = 0; i < c.times; ++i) {
    const int64_t time = static_cast<int64_t>(cursor.take(timeWidth) << shift) >> shift;
    if (!out.times.empty() && time <= out.times.back()) {
      error = "transition times do not ascend";
      return false;
    }
    out.times.push_back(time);
  }
  for (uint32_t i = 0; i < c.times; ++i) {
    out.timeTypes.push_back(static_cast<uint8_t>(cursor.take(1)));
    if (out.timeTypes.back() >= c.types) {
      error = "transition to type " + std::to_string(out.timeTypes.back()) + " of " + std::to_string(c.types);
      return false;
    }
  }
  for (uint32_t i = 0; i < c.types; ++i) {
    TzifType type{};
    type.offset = static_cast<int32_t>(static_cast<uint32_t>(cursor.take(4)));
    type.daylight = cursor.take(1) != 0;
    type.abbreviationIndex = static_cast<uint8_t>(cursor.take(1));
    if (type.abbreviationIndex >= c.characters) {
      error = "abbreviation index past the characters";
      return false;
    }
    out.types.push_back(type);
  }
  for (uint32_t i = 0; i < c.characters; ++i) out.abbreviations.push_back(static_cast<char>(cursor.take(1)));
  // The leap records are stepped over to reach the indicators; only their count is kept, which is
  // enough for appendZoneRecord() to refuse the zone.
  for (uint32_t i = 0; i < c.leap; ++i) cursor.take(timeWidth + 4);
  out.leapCount = c.leap;
  for (uint32_t i = 0; i < c.standard; ++i) out.types[i].standardTime = cursor.take(1) != 0;
  for (uint32_t i = 0; i < c.ut; ++i) out.types[i].universalTime = cursor.take(1) != 0;
  return true;
}

// Expects a newline, the TZ string and a closing newline. Two newlines in a row give an empty
// string, and bytes after the closing one are not read.
bool readFooter(Cursor& cursor, std::string& footer, std::string& error) {
  if (!cursor.has(1) || cursor.take(1) != '\n') {
    error = "missing footer";
    return false;
  }
  while (cursor.has(1)) {
    const char c = static_cast<char>(cursor.take(1));
    if (c == '\n') return true;
    footer.push_back(c);
  }
  error = "unterminated footer";
  return false;
}

}  // namespace

bool readTzif(const uint8_t* bytes, size_t size, TzifData& out, std::string& error) {
  Cursor cursor(bytes, size);
  char version = 0;
  Counts counts{};
  if (!readHeader(cursor, version, counts, error) || !readBlock(cursor, counts, 4, out, error)) return false;
  if (version == 0) return true;
  // The 32-bit block had to be read even though its data is replaced, because that brings the
  // cursor to this second header.
  if (!readHeader(cursor, version, counts, error) || !readBlock(cursor, counts, 8, out, error)) return false;
  return readFooter(cursor, out.footer, error);
}
