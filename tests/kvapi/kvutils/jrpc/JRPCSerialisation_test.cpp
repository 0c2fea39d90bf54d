// Tests of JRPCSerialisation: the value each writer stores, collect and direct mode, the chain,
// the raw text, its errors and their texts.
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"

namespace {

// Writes values through JRPCSerialisation and compares the text it renders, the links between its
// values and the errors it throws. Default constructed, a serialisation collects values that
// linkVar chains; built on a JParams pointer, it stores straight into that object and offers no
// chain. The table runs each case in both modes and expects the same text, and the later tests
// take up what differs between the modes. Errors are thrown as pointers and picked up with thrown,
// so each result is checked for null before its fields are read.
TEST(JRPCSerialisation, EachWriterStoresItsValueType) {
  const uint8_t blob[] = {0xDE, 0xAD};
  const struct {
    const char* what;
    // A std::function and not a plain function pointer, because the blob case captures its array
    // by reference.
    std::function<void(JRPCSerialisation&)> write;
    // The rendered form is name=value. The uint64 case writes 2^63 and expects
    // -9223372036854775808, the same 64 bits read as a signed number.
    std::string text;
  } cases[] = {
      {"bool", [](JRPCSerialisation& s) { s.writeBool("m", true); }, "m=true"},
      {"uint8", [](JRPCSerialisation& s) { s.writeUInt8("m", 255); }, "m=255"},
      {"int8", [](JRPCSerialisation& s) { s.writeInt8("m", -1); }, "m=-1"},
      {"uint16", [](JRPCSerialisation& s) { s.writeUInt16("m", 65535); }, "m=65535"},
      {"int16", [](JRPCSerialisation& s) { s.writeInt16("m", -32768); }, "m=-32768"},
      {"uint32", [](JRPCSerialisation& s) { s.writeUInt32("m", 4294967295u); }, "m=4294967295"},
      {"int32", [](JRPCSerialisation& s) { s.writeInt32("m", INT32_MIN); }, "m=-2147483648"},
      {"int64", [](JRPCSerialisation& s) { s.writeInt64("m", INT64_MAX); }, "m=9223372036854775807"},
      {"uint64", [](JRPCSerialisation& s) { s.writeUInt64("m", 1ull << 63); }, "m=-9223372036854775808"},
      {"float", [](JRPCSerialisation& s) { s.writeFloat("m", 0.25f); }, "m=0.25"},
      {"double", [](JRPCSerialisation& s) { s.writeDouble("m", -1.5); }, "m=-1.5"},
      {"std::string", [](JRPCSerialisation& s) { s.writeStdString("m", "a\"b"); }, "m=\"a\\\"b\""},
      {"empty text", [](JRPCSerialisation& s) { s.writeString("m", ""); }, "m=\"\""},
      {"blob", [&](JRPCSerialisation& s) { s.writeBlob("m", blob, 2); }, "m=[DEAD]"},
      {"twice keeps the second",
       [](JRPCSerialisation& s) {
         // The second write changes the type as well as the value: the quotes in m="2" show that
         // text has replaced the number.
         s.writeInt32("m", 1);
         s.writeString("m", "2");
       },
       "m=\"2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JRPCSerialisation collect;
    c.write(collect);
    EXPECT_EQ(c.text, collect.rawText());
    JParams target;
    JRPCSerialisation direct(&target);
    c.write(direct);
    EXPECT_EQ(c.text, direct.rawText());
    // One name is expected even after two writes, so a repeated name replaces the value and does
    // not add another.
    EXPECT_EQ(std::vector<std::string>{"m"}, target.getNames());
  }
}

TEST(JRPCSerialisation, LinkVarChainsTheCollectedValuesInNameOrder) {
  JRPCSerialisation s;
  s.writeInt32("b", 2);
  s.writeInt32("c", 3);
  // This chain holds b and c; the pointer is fetched again below, since a value written later is
  // not linked yet.
  JVariant* first = s.linkVar();
  s.writeInt32("a", 1);  // joins the chain at the next linkVar
  s.writeInt32("b", 20);
  first = s.linkVar();
  std::string text;
  // Called on the head, toString renders the whole chain, not just the first value.
  first->toString(text);
  EXPECT_EQ("a=1, b=20, c=3", text);
  const JVariant copy = s.copyVariants();
  EXPECT_STREQ("a", copy.getName());
  // Both heads point at the same second value: copyVariants duplicates the head, and the rest
  // stays shared with s.
  EXPECT_EQ(first->getNext(), copy.getNext());
  std::ostringstream out;
  out << s;
  EXPECT_EQ("a=1, b=20, c=3", out.str());
}

TEST(JRPCSerialisation, EmptyAndDirectSerialisationsHaveNoChain) {
  JParams target;
  JRPCSerialisation direct(&target);
  direct.writeInt32("x", 1);
  JRPCSerialisation empty;
  const struct {
    const char* what;
    std::function<void()> run;
    // The function the error must name. copyVariants reports linkVar, where the error is raised,
    // and rawText reports raw_serialisation.
    const char* function;
  } cases[] = {
      {"linkVar in direct mode", [&] { direct.linkVar(); }, "linkVar"},
      {"copyVariants in direct mode", [&] { direct.copyVariants(); }, "linkVar"},
      {"linkVar when empty", [&] { empty.linkVar(); }, "linkVar"},
      {"rawText when empty", [&] { empty.rawText(); }, "raw_serialisation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = thrown<JSerialisationError>(c.run);
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(c.function, error->function);
    // File and line come from the error itself, so the expectation survives a move of the throw
    // site.
    EXPECT_EQ(std::string(error->file) + "(" + std::to_string(error->line) + ") : function " + c.function +
                  " : serialisarion is empty",
              describeText(*error));
  }
  EXPECT_EQ("x=1", direct.rawText());
  JParams none;
  // An empty target gives empty text in direct mode, whereas an empty collecting serialisation
  // throws.
  EXPECT_EQ("", JRPCSerialisation(&none).rawText());
}

TEST(JRPCSerialisation, RejectsANullOrEmptyBlob) {
  JRPCSerialisation s;
  const uint8_t byte = 1;
  // The length is 1 here and the pointer below is valid, so each call breaks just one rule and
  // shows which error belongs to it.
  const auto null = thrown<JTextError>([&] { s.writeBlob("b", nullptr, 1); });
  ASSERT_NE(nullptr, null);
  EXPECT_STREQ("null pointer", null->text);
  const auto empty = thrown<JSerialisationError>([&] { s.writeBlob("b", &byte, 0); });
  ASSERT_NE(nullptr, empty);
  EXPECT_NE(std::string::npos, describeText(*empty).find(") : function serialise : blob size is 0"));
  s.writeInt32("x", 1);
  EXPECT_EQ("x=1", s.rawText());  // the serialisation goes on after an error
}

TEST(JRPCSerialisation, ErrorTextNamesTheThrowSiteFunctionAndDetail) {
  const JGenericError<unsigned, 0> withDetail("cannot deserialise", "deserialise", "Port", "x.cpp", 12);
  // An empty detail drops its parentheses too: "function serialise", not "function serialise()".
  const JGenericError<unsigned, 0> withoutDetail("blob size is 0", "serialise", "", "y.cpp", 7);
  EXPECT_EQ("x.cpp(12) : function deserialise(Port) : cannot deserialise", withDetail.text);
  EXPECT_EQ("y.cpp(7) : function serialise : blob size is 0", withoutDetail.text);
  EXPECT_EQ(0u, withDetail.code);
  EXPECT_STREQ("x.cpp", withDetail.file);
  EXPECT_EQ(12u, withDetail.line);
  const size_t length = withoutDetail.text.size();
  // The sizes are an exact fit with the terminator, one byte too few, and room for the terminator
  // alone.
  for (const size_t size : {length + 1, length, size_t{1}}) {
    SCOPED_TRACE(size);
    // The filler makes a buffer that describe left untouched differ from the empty text expected
    // for a short one.
    std::string buffer(size, '#');
    withoutDetail.describe(buffer.data(), static_cast<int>(size));
    // A text that does not fit is left out whole, not cut: with size equal to length the buffer
    // holds "".
    EXPECT_EQ(size > length ? withoutDetail.text : "", buffer.c_str());
  }
}

}  // namespace
