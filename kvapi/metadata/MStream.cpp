// MStream.cpp - the metadata item writer, iterator and readers.
#include "kvapi/metadata/MStream.h"

#include <cstring>
#include <initializer_list>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Writes typed metadata items one after another into a byte buffer and walks such a buffer under
// bounds checks. The add calls work out an item's full size, reserve it once, then emit header and
// payload through put helpers that check nothing themselves. When reading, currentItemFits() is
// the gate that nextItem(), skipItem() and the read calls pass before touching a payload. Writing
// moves only m_cursor, while m_position belongs to the walk, so reading back one's own items takes
// finish() and then rewind(), in that order.
constexpr int32_t kGrowthBytes = 1000;

// Built byte by byte, so it works on any host byte order and at any alignment; an item after a
// text can start at an odd address. Widening to unsigned first keeps the shift by 24 out of the
// sign bit of an int.
int32_t readInt(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

int32_t storedSelector(int32_t selector) { return selector >= 0 && selector <= 3 ? selector : 0; }

// Bytes of a text with its zero byte.
int64_t textBytes(const char* text) { return static_cast<int64_t>(std::strlen(text)) + 1; }

}  // namespace

// A capacity of 0 or less, or a failed allocation, leaves an empty stream that is still usable:
// the first add call allocates through reserve().
MStream::MStream(int32_t capacity) {
  if (capacity > 0) m_start = static_cast<uint8_t*>(leakMalloc(static_cast<size_t>(capacity)));
  m_cursor = m_start;
  m_owned = m_start != nullptr;
  m_capacity = m_start != nullptr ? capacity : 0;
}

MStream::MStream(const void* buffer, int32_t length) { attach(buffer, length); }

// The copy borrows the bytes, so the source must outlive it and must not grow meanwhile, as growth
// can move the block.
MStream::MStream(const MStream& other) : MStream(other.m_start, other.m_size) {}

MStream::MStream() = default;

MStream::~MStream() { release(); }

// Leaves m_start and m_cursor pointing at the freed block, so a caller that keeps the stream must
// set both next. The zero capacity makes a later add call move to a new block instead of writing
// into a borrowed buffer.
void MStream::release() {
  if (m_owned) leakFree(m_start);
  m_owned = false;
  m_capacity = 0;
}

void MStream::attach(const void* buffer, int32_t length) {
  release();
  // A reader never writes through the pointer; only a writer's own buffer is written.
  m_start = m_cursor = static_cast<uint8_t*>(const_cast<void*>(buffer));
  m_size = length;
  m_position = 0;
}

void MStream::attach(const MStream& other) {
  // Without this, release() would free the very block about to be read.
  if (&other == this) return;
  release();
  m_start = other.m_start;
  m_cursor = other.m_cursor;
  m_size = other.m_size;
  m_position = other.m_position;
}

// The old block is freed before the copy is made, so `bytes` must not point into it. A length of 0
// or less succeeds with an empty stream.
bool MStream::copyFrom(const void* bytes, int32_t length) {
  release();
  m_start = m_cursor = nullptr;
  m_size = m_position = 0;
  if (length <= 0) return true;
  m_start = static_cast<uint8_t*>(leakMalloc(static_cast<size_t>(length)));
  if (m_start == nullptr) return false;
  std::memcpy(m_start, bytes, static_cast<size_t>(length));
  m_cursor = m_start;
  m_owned = true;
  m_capacity = m_size = length;
  return true;
}

// m_size and m_position keep their old values; to walk a new buffer, use attach(), which sets
// them.
void MStream::setBuffer(void* pointer) {
  release();
  m_start = m_cursor = static_cast<uint8_t*>(pointer);
}

void MStream::rewind() {
  m_cursor = m_start;
  m_position = 0;
}

// Measures up to the cursor, so a call after rewind() would give 0. A single MTEXT item holding
// "ab" gives 12 + 4 + 3 = 19.
int32_t MStream::finish() {
  m_size = static_cast<int32_t>(m_cursor - m_start);
  return m_size;
}

// Makes room for `need` bytes after the cursor. The spare kGrowthBytes let many small items share
// one reallocation: capacity 100 with 90 used and a need of 20 grows to 1120.
bool MStream::reserve(int32_t need) {
  const int64_t used = m_cursor - m_start;
  if (used + need <= m_capacity) return true;
  const int64_t grown = int64_t{m_capacity} + need + kGrowthBytes;
  if (grown > INT32_MAX) return false;
  uint8_t* block;
  if (m_owned) {
    block = static_cast<uint8_t*>(leakRealloc(m_start, static_cast<size_t>(grown)));
  } else {
    // Someone else's buffer is never resized: the bytes written so far move to one of our own.
    block = static_cast<uint8_t*>(leakMalloc(static_cast<size_t>(grown)));
    if (block != nullptr && used > 0) std::memcpy(block, m_start, static_cast<size_t>(used));
  }
  // The members change only after this check, so a failed growth leaves pointers and capacity as
  // they were.
  if (block == nullptr) return false;
  m_start = block;
  m_cursor = block + used;
  m_owned = true;
  m_capacity = static_cast<int32_t>(grown);
  return true;
}

// Emits the lowest byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void MStream::putInt(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  putBytes(bytes, 4);
}

// Does not check for room: the caller has reserved the whole item. The length test keeps a null
// pointer, possible with an empty raw item, away from memcpy.
void MStream::putBytes(const void* bytes, int32_t length) {
  if (length > 0) std::memcpy(m_cursor, bytes, static_cast<size_t>(length));
  m_cursor += length;
}

void MStream::putHeader(int32_t type, int32_t selector, int32_t length) {
  putInt(type);
  putInt(storedSelector(selector));
  putInt(length);
}

int32_t MStream::addPolygon(int32_t n, const MPoint* points, uint32_t colour, int32_t parameter2, int32_t transparency,
                            int32_t selector) {
  // A triangle has 16 + 24 = 40 payload bytes, 52 with the header. The 64-bit product matters
  // because 8 * n leaves the 32-bit range from n = 268435456.
  const int64_t length = kMetaPolygonFixedBytes + int64_t{8} * n;
  if (n < 0 || kMetaHeaderBytes + length > INT32_MAX) return -1;
  const auto total = static_cast<int32_t>(kMetaHeaderBytes + length);
  // Reserving the whole item before the first byte means a failure cannot leave half an item in
  // the buffer.
  if (!reserve(total)) return -1;
  putHeader(MPOLYGON, selector, static_cast<int32_t>(length));
  putInt(static_cast<int32_t>(colour));
  putInt(parameter2);
  putInt(transparency);
  putInt(n);
  for (int32_t i = 0; i < n; ++i) {
    putInt(points[i].x);
    putInt(points[i].y);
  }
  return total;
}

int32_t MStream::addCoordText(const char* text, int32_t textSize, int32_t parameter2, int32_t parameter3,
                              uint32_t textColour, uint32_t backgroundColour, int32_t backgroundTransparency, int32_t x,
                              int32_t y, int32_t selector) {
  const int64_t length = kMetaCoordTextFixedBytes + textBytes(text);
  if (kMetaHeaderBytes + length > INT32_MAX) return -1;
  const auto total = static_cast<int32_t>(kMetaHeaderBytes + length);
  if (!reserve(total)) return -1;
  putHeader(MCOORDTEXT, selector, static_cast<int32_t>(length));
  for (int32_t v : {textSize, parameter2, parameter3, static_cast<int32_t>(textColour),
                    static_cast<int32_t>(backgroundColour), backgroundTransparency, x, y})
    putInt(v);
  putBytes(text, static_cast<int32_t>(textBytes(text)));
  return total;
}

// Both overloads take ten arguments and differ in type only by where the unsigned colours stand:
// fifth and sixth there, seventh and eighth here. Passing the colours as plain int makes the call
// ambiguous.
int32_t MStream::addCoordText(const char* text, int32_t x, int32_t y, int32_t textSize, int32_t parameter2,
                              int32_t parameter3, uint32_t textColour, uint32_t backgroundColour,
                              int32_t backgroundTransparency, int32_t selector) {
  return addCoordText(text, textSize, parameter2, parameter3, textColour, backgroundColour, backgroundTransparency, x,
                      y, selector);
}

int32_t MStream::addText(const char* text, int32_t integer, int32_t selector) {
  const int64_t length = kMetaTextFixedBytes + textBytes(text);
  if (kMetaHeaderBytes + length > INT32_MAX) return -1;
  const auto total = static_cast<int32_t>(kMetaHeaderBytes + length);
  if (!reserve(total)) return -1;
  putHeader(MTEXT, selector, static_cast<int32_t>(length));
  putInt(integer);
  putBytes(text, static_cast<int32_t>(textBytes(text)));
  return total;
}

int32_t MStream::addRaw(int32_t type, int32_t length, const void* bytes, int32_t selector) {
  if (!isRawType(type)) return -2;
  // The limit is lowered by the header size instead of adding to length, which could overflow; the
  // sum is formed only once the range is known.
  if (length < 0 || length > INT32_MAX - kMetaHeaderBytes || !reserve(kMetaHeaderBytes + length)) return -1;
  putHeader(type, selector, length);
  putBytes(bytes, length);
  return 0;
}

int32_t MStream::fieldAt(int32_t offset) const { return readInt(m_cursor + offset); }

// A negative position, which advance() can produce, would make remaining() larger than the buffer.
bool MStream::headerFits() const { return m_cursor != nullptr && m_position >= 0 && remaining() >= kMetaHeaderBytes; }

bool MStream::currentItemFits() const {
  if (!headerFits()) return false;
  const int32_t type = fieldAt(0), length = fieldAt(8);
  // Subtracting is safe from underflow because the header fits; adding 12 to a declared length
  // near INT32_MAX would overflow.
  if (length < 0 || length > remaining() - kMetaHeaderBytes) return false;
  const uint8_t* payload = m_cursor + kMetaHeaderBytes;
  // Requires a zero byte inside the payload, which is what lets the read calls use strlen()
  // without running past the item. The shortest MTEXT payload is therefore 5 bytes: the integer
  // and an empty text.
  const auto hasZero = [&](int32_t from) {
    return length > from && std::memchr(payload + from, 0, static_cast<size_t>(length - from)) != nullptr;
  };
  switch (type) {
    case MPOLYGON: {
      if (length < kMetaPolygonFixedBytes) return false;
      const int32_t n = readInt(payload + 12);
      // A payload longer than its points need is accepted: 40 bytes allow n up to 3, and the walk
      // still moves by the declared length.
      return n >= 0 && kMetaPolygonFixedBytes + int64_t{8} * n <= length;
    }
    case MCOORDTEXT: return hasZero(kMetaCoordTextFixedBytes);
    case MTEXT: return hasZero(kMetaTextFixedBytes);
    default: return true;
  }
}

int32_t MStream::nextItem() {
  for (;;) {
    if (m_position >= m_size || !currentItemFits()) return -1;
    const int32_t type = fieldAt(0);
    if (type <= kMetaHighestKnownType) return type;  // types 0..3 and raw items
    // The checked length makes this step at least 12 bytes and at most what remains, so the loop
    // ends.
    advance(kMetaHeaderBytes + fieldAt(8));
  }
}

int32_t MStream::selector() const { return headerFits() ? fieldAt(4) : 0; }

int32_t MStream::itemLength() const { return headerFits() ? fieldAt(8) : 0; }

// Makes the full check, not just the header's, because callers size their point array by this
// count.
int32_t MStream::pointCount() const {
  return currentItemFits() && fieldAt(0) == MPOLYGON ? fieldAt(kMetaHeaderBytes + 12) : 0;
}

// A negative size counts as 0 for the cursor, which therefore never lands before the start.
void MStream::endWalk() {
  m_cursor = m_start + (m_size > 0 ? m_size : 0);
  m_position = m_size;
}

// The declared length of an item that does not fit cannot lead to a next one, so the walk ends.
void MStream::skipItem() {
  if (currentItemFits())
    advance(kMetaHeaderBytes + fieldAt(8));
  else
    endWalk();
}

void MStream::advance(int32_t n) {
  m_cursor += n;
  m_position += n;
}

void MStream::readPolygon(MPoint* points, uint32_t* colour, int32_t* parameter2, int32_t* transparency,
                          int32_t* selector) {
  // A call that does not match the item's type also ends the walk, so nextItem() has to choose the
  // call.
  if (!currentItemFits() || fieldAt(0) != MPOLYGON) return endWalk();
  const uint8_t* payload = m_cursor + kMetaHeaderBytes;
  const int32_t n = readInt(payload + 12);
  for (int32_t i = 0; i < n; ++i) {
    points[i].x = readInt(payload + kMetaPolygonFixedBytes + 8 * i);
    points[i].y = readInt(payload + kMetaPolygonFixedBytes + 8 * i + 4);
  }
  if (colour) *colour = static_cast<uint32_t>(readInt(payload));
  if (parameter2) *parameter2 = readInt(payload + 4);
  if (transparency) *transparency = readInt(payload + 8);
  if (selector) *selector = fieldAt(4);
  skipItem();
}

void MStream::readCoordText(char* text, int32_t* textSize, int32_t* parameter2, int32_t* parameter3,
                            uint32_t* textColour, uint32_t* backgroundColour, int32_t* backgroundTransparency,
                            MPoint* position, int32_t* selector) {
  if (!currentItemFits() || fieldAt(0) != MCOORDTEXT) return endWalk();
  const uint8_t* payload = m_cursor + kMetaHeaderBytes;
  const char* source = reinterpret_cast<const char*>(payload + kMetaCoordTextFixedBytes);
  // Copies up to the first zero byte, at most coordTextLength() bytes; anything behind it in the
  // payload is skipped.
  std::memcpy(text, source, std::strlen(source) + 1);
  if (textSize) *textSize = readInt(payload);
  if (parameter2) *parameter2 = readInt(payload + 4);
  if (parameter3) *parameter3 = readInt(payload + 8);
  if (textColour) *textColour = static_cast<uint32_t>(readInt(payload + 12));
  if (backgroundColour) *backgroundColour = static_cast<uint32_t>(readInt(payload + 16));
  if (backgroundTransparency) *backgroundTransparency = readInt(payload + 20);
  if (position) *position = {readInt(payload + 24), readInt(payload + 28)};
  if (selector) *selector = fieldAt(4);
  skipItem();
}

// On a mismatch the returned position equals the size.
int32_t MStream::readText(char* text, int32_t* integer, int32_t* selector) {
  if (!currentItemFits() || fieldAt(0) != MTEXT) {
    endWalk();
    return m_position;
  }
  const uint8_t* payload = m_cursor + kMetaHeaderBytes;
  const char* source = reinterpret_cast<const char*>(payload + kMetaTextFixedBytes);
  std::memcpy(text, source, std::strlen(source) + 1);
  if (integer) *integer = readInt(payload);
  if (selector) *selector = fieldAt(4);
  skipItem();
  return m_position;
}

void MStream::readRaw(void* bytes, int32_t* selector) {
  if (!currentItemFits() || !isRawType(fieldAt(0))) return endWalk();
  const int32_t length = fieldAt(8);
  if (length > 0) std::memcpy(bytes, m_cursor + kMetaHeaderBytes, static_cast<size_t>(length));
  if (selector) *selector = fieldAt(4);
  skipItem();
}
