// Tests of JRPCDeserialisation: narrowing, missing values, blobs and buffers, nested reads and
// their errors, the nesting bound, construction.
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(JRPCDeserialisation, ReadersNarrowToTheTargetWidth) {
  // The values are chosen to overflow the narrower targets: 4294967295 is 32 one bits, and -129
  // ends in the bytes FF 7F.
  JRPCDeserialisation d("v=4294967295, w=-129, b=\"on\", x=\"2.5\", s=12");
  uint8_t u8 = 0;
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int16_t i16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  double real = 0;
  bool flag = false;
  std::string text;
  EXPECT_TRUE(d.readInt32("v", i32, true));
  // The low 32 bits are kept and read as signed: 4294967295 becomes -1. There is no range error
  // and no clamping.
  EXPECT_EQ(-1, i32);
  EXPECT_TRUE(d.readUInt32("v", u32, true));
  EXPECT_EQ(4294967295u, u32);
  EXPECT_TRUE(d.readInt64("v", i64, true));
  EXPECT_EQ(4294967295, i64);
  EXPECT_TRUE(d.readUInt64("w", u64, true));
  EXPECT_EQ(static_cast<uint64_t>(-129), u64);
  EXPECT_TRUE(d.readUInt8("w", u8, true));
  // Only the low byte 7F of -129 is left, which is 127 for the signed and the unsigned target
  // alike.
  EXPECT_EQ(127, u8);
  EXPECT_TRUE(d.readInt8("w", i8, true));
  EXPECT_EQ(127, i8);
  EXPECT_TRUE(d.readUInt16("w", u16, true));
  // Two bytes are left, FF7F: 65407 unsigned, while the signed 16-bit read below still gives -129.
  EXPECT_EQ(65407, u16);
  EXPECT_TRUE(d.readInt16("w", i16, true));
  EXPECT_EQ(-129, i16);
  EXPECT_TRUE(d.readBool("b", flag, true));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(d.readDouble("x", real, true));
  EXPECT_EQ(2.5, real);
  EXPECT_TRUE(d.readStdString("s", text, true));
  // A number without quotes can be read as text.
  EXPECT_EQ("12", text);
}

TEST(JRPCDeserialisation, AMissingValueIsFalseOrTheMissingParameterError) {
  JRPCDeserialisation d("other=1");
  int32_t value = 7;
  EXPECT_FALSE(d.readInt32("v", value, false));
  // An optional value that is missing leaves the target as it was, so callers can preset their
  // default.
  EXPECT_EQ(7, value);
  const auto error = thrown<JRPCMissingParameterError>([&] { d.readInt32("v", value, true); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("v", error->name);
  // Numbers convert to text, but a blob does not: the value is present, so the error is a type
  // mismatch and not a missing parameter.
  EXPECT_NE(nullptr, thrown<JRPCTypeMismatchError>([&] {
              std::string s;
              JRPCDeserialisation("v=[01]").readStdString("v", s, true);
            }));
}

TEST(JRPCDeserialisation, ReadBlobHandsOverACopyAndClearsFirst) {
  JRPCDeserialisation d("b=[0102]");
  // A junk pointer and size make the clearing visible: both must be reset even though the read
  // returns false. The pointer is never dereferenced.
  uint8_t* data = reinterpret_cast<uint8_t*>(1);
  uint32_t size = 9;
  EXPECT_FALSE(d.readBlob("missing", &data, &size, false));
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0u, size);
  EXPECT_TRUE(d.readBlob("b", &data, &size, true));
  ASSERT_EQ(2u, size);
  EXPECT_EQ(0x02, data[1]);
  // Each successful read allocates a fresh array that the caller releases with delete[].
  delete[] data;
  // The size pointer may be null, the data pointer may not: that case, below, raises an error even
  // though the blob exists.
  EXPECT_TRUE(d.readBlob("b", &data, nullptr, true));
  delete[] data;
  const auto error = thrown<JTextError>([&] { d.readBlob("b", nullptr, &size, true); });
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ("null pointer", error->text);
}

TEST(JRPCDeserialisation, ReadStringFillsTheCallersBufferWithinItsSize) {
  JRPCDeserialisation d("s=\"abcdef\"");
  char buffer[8] = "xxxxxxx";
  EXPECT_TRUE(d.readString("s", buffer, sizeof buffer, true));
  EXPECT_STREQ("abcdef", buffer);
  // A size of 4 gives three characters and the terminator at index 3. Index 4 must still hold the
  // 'e' of the full read before it.
  EXPECT_TRUE(d.readString("s", buffer, 4, true));
  EXPECT_STREQ("abc", buffer);
  EXPECT_EQ('e', buffer[4]);  // nothing written after the terminator
  EXPECT_FALSE(d.readString("t", buffer, sizeof buffer, false));
  EXPECT_STREQ("abc", buffer);
}

// An object with one member "x" and an optional nested Leaf "leaf".
struct Leaf : JRPCObject {
  Leaf() : JRPCObject("Leaf") {}
  int32_t x = -1;
  // Makes deserialise raise the one kind of error that readObject logs, instead of reading x.
  bool failWithDeserialisationError = false;
  void deserialise(JRPCDeserialisation& d, bool) override {
    if (failWithDeserialisationError)
      throw new JDeserialisationError("cannot deserialise", "deserialise", "x", __FILE__, __LINE__);
    d.readInt32("x", x, true);
  }
};

struct Outer : JRPCObject {
  // The name holds scopes and a template argument to show how it turns into a prefix: each "::"
  // becomes "00" and "<int>" is dropped.
  Outer() : JRPCObject("Name::Space::Outer<int>") {}
  int32_t optional = 5;
  Leaf leaf;
  void deserialise(JRPCDeserialisation& d, bool) override {
    d.readInt32("opt", optional, false);
    d.readObject("leaf", leaf, true);
  }
};

TEST(JRPCDeserialisation, ReadObjectReadsUnderTheNestedPrefix) {
  // Each nesting level adds type name, "_", member name and "__" to the prefix. Reading outer as
  // "o" gives "Name00Space00Outer_o__", its leaf adds "Leaf_leaf__", and the member x completes
  // the name.
  JRPCDeserialisation d("Name00Space00Outer_o__Leaf_leaf__x=3, top=1");
  Outer outer;
  EXPECT_TRUE(d.readObject("o", outer, true));
  EXPECT_EQ(3, outer.leaf.x);
  EXPECT_EQ(5, outer.optional);  // missing and optional: unchanged
  int32_t top = 0;
  EXPECT_TRUE(d.readInt32("top", top, true));  // the prefix is back to empty
}

TEST(JRPCDeserialisation, OtherErrorsPassThroughReadObjectUnlogged) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  JRPCDeserialisation d("top=1");
  Outer outer;
  const auto error = thrown<JRPCMissingParameterError>([&] { d.readObject("o", outer, true); });
  ASSERT_NE(nullptr, error);
  // The error carries the full prefixed name, so the caller can tell which nested value was
  // absent. The optional "opt" is missing as well but raises nothing.
  EXPECT_EQ("Name00Space00Outer_o__Leaf_leaf__x", error->name);
  EXPECT_TRUE(capture->linesContaining("Exception CATCH").empty());
}

TEST(JRPCDeserialisation, ADeserialisationErrorIsLoggedThenRethrownOrDropped) {
  // The last argument of readObject decides: with true the logged error goes on to the caller,
  // with false the result is just false.
  for (const bool rethrow : {true, false}) {
    SCOPED_TRACE(rethrow);
    // A new capture in each pass, so the single log line expected below belongs to that pass
    // alone.
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    JRPCDeserialisation d("top=1");
    Leaf leaf;
    leaf.failWithDeserialisationError = true;
    if (rethrow)
      EXPECT_NE(nullptr, thrown<JDeserialisationError>([&] { d.readObject("l", leaf, true); }));
    else
      EXPECT_FALSE(d.readObject("l", leaf, false));
    const auto lines = capture->linesContaining("Exception CATCH|");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].line.find(": function deserialise(x) : cannot deserialise"));
    int32_t top = 0;
    // If the failed read left "Leaf_l__" in place, this lookup would search for "Leaf_l__top" and
    // fail.
    EXPECT_TRUE(d.readInt32("top", top, true));  // prefix restored
  }
}

// Reads a child Chain under "c" while "more" is present: one nesting level per link.
struct Chain : JRPCObject {
  Chain() : JRPCObject("C") {}
  int levels = 0;
  // Recursion ends at the first level without "more", whose count stays 0. Each level above adds
  // one to its child's count, so the outermost object ends up with the number of links below it.
  void deserialise(JRPCDeserialisation& d, bool) override {
    bool more = false;
    if (!d.readBool("more", more, false)) return;
    Chain child;
    d.readObject("c", child, true);
    levels = child.levels + 1;
  }
};

// Builds one "more" entry per level, each under a longer prefix: two levels give "C_c__more=true,
// C_c__C_c__more=true, end=1". The closing entry avoids a trailing comma and gives the test an
// unprefixed name to read.
std::string chainText(int levels) {
  std::string text, prefix = "C_c__";
  for (int i = 0; i < levels; ++i, prefix += "C_c__") text += prefix + "more=true, ";
  return text + "end=1";
}

TEST(JRPCDeserialisation, NestingIsBounded) {
  ScopedLogCapture capture;
  Chain top;
  // The innermost object has no "more", so kMaxNesting - 1 links mean exactly kMaxNesting nested
  // objects: the deepest text that must still be read.
  JRPCDeserialisation within(chainText(JRPCDeserialisation::kMaxNesting - 1).c_str());
  EXPECT_TRUE(within.readObject("c", top, true));
  EXPECT_EQ(JRPCDeserialisation::kMaxNesting - 1, top.levels);

  // The text itself parses; it is the reading that stops at the bound, before the recursion can
  // follow all 1000 links.
  JRPCDeserialisation deeper(chainText(1000).c_str());
  const auto error = thrown<JDeserialisationError>([&] { deeper.readObject("c", top, true); });
  ASSERT_NE(nullptr, error);
  EXPECT_NE(std::string::npos, error->text.find("objects nested too deep"));
  int32_t end = 0;
  EXPECT_TRUE(deeper.readInt32("end", end, true));  // prefix restored at every level
}

TEST(JRPCDeserialisation, ConstructionAndReset) {
  // The cast picks the constructor that takes a text; the next line passes a null JParams to the
  // other one.
  EXPECT_NE(nullptr, thrown<JTextError>([] { JRPCDeserialisation d(static_cast<const char*>(nullptr)); }));
  EXPECT_NE(nullptr, thrown<JTextError>([] { JRPCDeserialisation d(nullptr, true); }));
  {
    ScopedLogCapture capture;
    // An unquoted word is no valid value, so the constructor already throws while parsing.
    EXPECT_NE(nullptr, thrown<JRPCProtocolError>([] { JRPCDeserialisation d("a=yes"); }));
  }
  JParams notOwned;
  notOwned.setInt64("a", 1);
  {
    // With false the JParams stays the caller's: reset empties the reader's view but must leave
    // the object intact, as the names checked after the block show.
    JRPCDeserialisation d(&notOwned, false);
    std::ostringstream out;
    out << d;
    EXPECT_EQ("a=1", out.str());
    d.reset();
    EXPECT_EQ("", d.rawText());
  }
  EXPECT_EQ(std::vector<std::string>{"a"}, notOwned.getNames());  // not deleted by reset or the destructor
  // With true the reader takes over the JParams, so nothing here deletes it. The destructor then
  // runs on a reader that has already been reset.
  JRPCDeserialisation owned(new JParams, true);
  owned.reset();
}

}  // namespace
