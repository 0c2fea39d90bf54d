// Metadata item stream: writing and walking every item type, the sizes the format fixes, skipping
// unassigned types, and buffers from outside that lie about their items.
#include "kvapi/metadata/MStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Little-endian item bytes built by hand: a header and payload integers, then raw bytes.
std::vector<uint8_t> item(int32_t type, int32_t selector, int32_t length, std::initializer_list<int32_t> ints,
                          const std::string& tail = "") {
  // The length is passed in and not computed, so that tests can make it lie. An honest one counts
  // the payload without the 12-byte header: {1} and "a\0"s give 4 + 2 = 6, in an item of 18 bytes.
  // The s suffix keeps the zero inside the string.
  std::vector<uint8_t> out;
  for (int32_t v : {type, selector, length})
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  for (int32_t v : ints) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MStream, EmptyBuffersEndAtOnce) {
  MStream none;
  EXPECT_EQ(-1, none.nextItem());
  EXPECT_FALSE(none.hasData());
  const uint8_t byte = 0;
  MStream zero(&byte, 0);
  EXPECT_EQ(-1, zero.nextItem());
  // Moved before its start, a reader reads nothing there.
  const auto bytes = item(MTEXT, 0, 6, {1}, "a\0"s);
  MStream back(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Puts the position before the first byte. The header accessors must then answer 0 instead of
  // reading in front of the buffer.
  back.advance(-20);
  EXPECT_EQ(-1, back.nextItem());
  EXPECT_EQ(0, back.itemLength());
  EXPECT_EQ(0, back.selector());
}

TEST(MStream, WritesAndReadsEveryItemType) {
  MStream writer(0);
  const MPoint triangle[3] = {{0, 0}, {1000, 0}, {500, 1000}};
  // 52 is the 12-byte header, four 4-byte fields and three points of 8 bytes each: 12 + 16 + 24.
  EXPECT_EQ(52, writer.addPolygon(3, triangle, 0x0000FF, 7, 2, 1));
  EXPECT_EQ(1000 + 52, writer.capacity());  // grown from nothing by the first item
  // 46 is the 12-byte header, eight 4-byte integers and the text with its zero: 12 + 32 + 2.
  EXPECT_EQ(46, writer.addCoordText("A", 24, 5, 6, 0x00FF00u, 0xFF0000u, 3, 250, 750, 2));
  // Both forms take ten arguments, and the position of the unsigned ones tells the overloads
  // apart, so the u suffixes matter.
  EXPECT_EQ(46, writer.addCoordText("B", 10, 20, 12, 0, 0, 1u, 2u, 0, 3));  // position-first form
  EXPECT_EQ(16 + 6, writer.addText("hello", 99, 9));                        // selector 9 stored as 0
  const uint8_t raw[3] = {1, 2, 3};
  EXPECT_EQ(0, writer.addRaw(static_cast<int32_t>(0x80000001u), 3, raw, 0));
  // Type 5 is refused as a raw type while 0x80000001 is accepted. The refused call must add no
  // bytes: the total below counts only 15 for raw data, a 12-byte header and 3 bytes.
  EXPECT_EQ(-2, writer.addRaw(5, 3, raw, 0));
  EXPECT_EQ(52 + 46 + 46 + 22 + 15, writer.finish());

  MStream reader(writer);
  ASSERT_EQ(MPOLYGON, reader.nextItem());
  ASSERT_EQ(3, reader.pointCount());
  MPoint points[3];
  uint32_t colour = 0;
  int32_t p2 = 0, transparency = 0, selector = 0;
  reader.readPolygon(points, &colour, &p2, &transparency, &selector);
  // Reading an item also moves past it, so no skipItem is needed before the next nextItem.
  EXPECT_EQ(52, reader.position());
  EXPECT_EQ(500, points[2].x);
  EXPECT_EQ(1000, points[2].y);
  EXPECT_EQ((std::vector<int64_t>{0xFF, 7, 2, 1}), (std::vector<int64_t>{colour, p2, transparency, selector}));

  for (const char* expected : {"A", "B"}) {
    ASSERT_EQ(MCOORDTEXT, reader.nextItem());
    EXPECT_EQ(34, reader.itemLength());
    // The length includes the terminating zero, so it is the buffer size a caller needs: 2 for
    // "A".
    ASSERT_EQ(2, reader.coordTextLength());
    char text[2];
    int32_t size = 0, q2 = 0, q3 = 0, bgTransparency = 0;
    uint32_t textColour = 0, background = 0;
    MPoint at{};
    reader.readCoordText(text, &size, &q2, &q3, &textColour, &background, &bgTransparency, &at, &selector);
    EXPECT_STREQ(expected, text);
    if (*expected == 'A')
      EXPECT_EQ((std::vector<int64_t>{24, 5, 6, 0xFF00, 0xFF0000, 3, 250, 750, 2}),
                (std::vector<int64_t>{size, q2, q3, textColour, background, bgTransparency, at.x, at.y, selector}));
    else
      EXPECT_EQ((std::vector<int64_t>{10, 20, 12, 3}), (std::vector<int64_t>{at.x, at.y, size, selector}));
  }

  ASSERT_EQ(MTEXT, reader.nextItem());
  char text[6];
  int32_t integer = 0;
  // The return value is the position after the item, 166 here, and not the number of bytes copied.
  EXPECT_EQ(52 + 46 + 46 + 22, reader.readText(text, &integer, &selector));
  EXPECT_STREQ("hello", text);
  EXPECT_EQ(99, integer);
  EXPECT_EQ(0, selector);

  ASSERT_EQ(static_cast<int32_t>(0x80000001u), reader.nextItem());
  ASSERT_EQ(3, reader.rawLength());
  uint8_t back[3];
  reader.readRaw(back, nullptr);
  EXPECT_EQ(0, std::memcmp(raw, back, 3));
  EXPECT_EQ(-1, reader.nextItem());
}

TEST(MStream, SkipsUnassignedTypesAndRawItemsOnRequest) {
  const auto bytes = concat({item(7, 0, 4, {1234}), item(static_cast<int32_t>(0x80000001u), 0, 2, {}, "xy"),
                             item(3, 0, 0, {}), item(MTEXT, 1, 7, {5}, "ab\0"s)});
  MStream reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(static_cast<int32_t>(0x80000001u), reader.nextItem());  // type 7 skipped
  // nextItem stops at an item without passing it. The caller has to read or skip it before asking
  // for the next one.
  reader.skipItem();
  EXPECT_EQ(3, reader.nextItem());
  reader.skipItem();
  EXPECT_EQ(MTEXT, reader.nextItem());
  EXPECT_EQ(1, reader.selector());
  // The item length of 7 less the 4-byte integer leaves 3: "ab" and its zero.
  EXPECT_EQ(3, reader.textLength());
  reader.skipItem();
  EXPECT_EQ(-1, reader.nextItem());
}

// Every case is an exact-size heap buffer, so a read past its end shows under the address
// sanitizer; the walk must end with -1 at the lying item.
TEST(MStream, LyingItemsEndTheWalk) {
  const auto good = item(MTEXT, 0, 6, {1}, "a\0"s);
  // Each row breaks one rule. Two points need 16 + 2 * 8 = 32 bytes, more than the stated 24. The
  // huge count is 0x20000000 because times 8 it is 2^32, which wraps to 0 in 32-bit arithmetic and
  // would slip past a check done in that width. The texts without a zero have correct lengths, so
  // only a look at their last byte can reject them.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"length past the end", item(MTEXT, 0, 100, {1}, "a\0"s)},
      {"negative length", item(MTEXT, 0, -12, {1}, "a\0"s)},
      {"polygon points past its length", item(MPOLYGON, 0, 24, {0, 0, 0, 2, 10, 10})},
      {"huge point count", item(MPOLYGON, 0, 24, {0, 0, 0, 0x20000000, 10, 10})},
      {"negative point count", item(MPOLYGON, 0, 16, {0, 0, 0, -1})},
      {"polygon shorter than its fields", item(MPOLYGON, 0, 8, {0, 0})},
      {"coordinate text without zero", item(MCOORDTEXT, 0, 34, {0, 0, 0, 0, 0, 0, 0, 0}, "AB")},
      {"text without zero", item(MTEXT, 0, 6, {1}, "ab")},
      {"unassigned type past the end", item(9, 0, 50, {1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid item goes first, so the bad one is met in the middle of a walk and its offsets are
    // not zero.
    const auto bytes = concat({good, c.bytes});
    auto* exact = new uint8_t[bytes.size()];
    std::memcpy(exact, bytes.data(), bytes.size());
    MStream reader(exact, static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(MTEXT, reader.nextItem());
    reader.skipItem();
    EXPECT_EQ(-1, reader.nextItem());
    // A reader called anyway copies nothing and ends the walk.
    char text[4] = "zz";
    int32_t integer = 0;
    MPoint points[2] = {};
    reader.readPolygon(points, nullptr, nullptr, nullptr, nullptr);
    reader.readText(text, &integer, nullptr);
    EXPECT_STREQ("zz", text);
    // The refused reads leave the position at the end of the buffer, so a loop that ignores the -1
    // cannot stay on the same item.
    EXPECT_EQ(reader.size(), reader.position());
    delete[] exact;
  }
}

TEST(MStream, AttachAndCopyKeepTheWalkInsideTheirBytes) {
  const auto bytes = concat({item(MTEXT, 0, 6, {1}, "a\0"s), item(MTEXT, 0, 6, {2}, "b\0"s)});
  MStream first(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(MTEXT, first.nextItem());
  first.skipItem();
  MStream follower;
  // The follower takes over the position as well as the bytes: the integer it reads is 2, from the
  // second item.
  follower.attach(first);  // goes on from the second item, not past the end
  char text[2];
  int32_t integer = 0;
  ASSERT_EQ(MTEXT, follower.nextItem());
  follower.readText(text, &integer, nullptr);
  EXPECT_EQ(2, integer);
  EXPECT_EQ(-1, follower.nextItem());

  std::vector<uint8_t> source = bytes;
  MStream copy;
  ASSERT_TRUE(copy.copyFrom(source.data(), static_cast<int32_t>(source.size())));
  // Overwriting the source after the copy proves that copyFrom took the bytes themselves. A stream
  // still pointing at the source would meet 0xFF here.
  std::fill(source.begin(), source.end(), 0xFF);
  ASSERT_EQ(MTEXT, copy.nextItem());
  copy.readText(text, &integer, nullptr);
  EXPECT_STREQ("a", text);
}

// A writer on a buffer it does not own moves to a buffer of its own instead of resizing the
// caller's memory.
TEST(MStream, WriterNeverResizesForeignMemory) {
  // Only 4 bytes, fewer than the 18 the item needs (12 header, 4 integer, 2 text), so the write
  // cannot fit in the caller's buffer. The unchanged 0xAB bytes show that nothing was written
  // there before the move.
  std::vector<uint8_t> foreign(4, 0xAB);
  MStream writer(64);
  writer.setBuffer(foreign.data());
  EXPECT_EQ(16 + 2, writer.addText("x", 5, 0));
  EXPECT_NE(foreign.data(), writer.data());
  EXPECT_EQ(std::vector<uint8_t>(4, 0xAB), foreign);
  EXPECT_EQ(18, writer.finish());
  MStream reader(writer);
  EXPECT_EQ(MTEXT, reader.nextItem());
}

}  // namespace
