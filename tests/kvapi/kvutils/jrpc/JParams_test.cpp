// Tests of JParams: replacing, the getters' missing and mismatch rules, transfer, order.
#include "kvapi/kvutils/jrpc/JParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"

namespace {

// A getter called on "v"; writes the result as text into `out`.
using Getter = std::function<bool(const JParams&, bool required, std::string& out)>;

// The order counts: the conversion test picks getInt32, getInt64 and getStdString by the indexes
// 1, 2 and 4, so a new getter belongs at the end.
const struct NamedGetter {
  const char* name;
  // The value type that the getter asks for, as a mismatch error reports it: 1 binary, 2 bool, 3
  // integer, 4 double, 5 string.
  uint32_t wanted;
  Getter get;
} kGetters[] = {
    {"getDouble", 4,
     [](const JParams& p, bool r, std::string& out) {
       double v = 0;
       const bool found = p.getDouble("v", v, r);
       if (found) out = std::to_string(v);
       return found;
     }},
    {"getInt32", 3,
     [](const JParams& p, bool r, std::string& out) {
       int32_t v = 0;
       const bool found = p.getInt32("v", v, r);
       if (found) out = std::to_string(v);
       return found;
     }},
    {"getInt64", 3,
     [](const JParams& p, bool r, std::string& out) {
       int64_t v = 0;
       const bool found = p.getInt64("v", v, r);
       if (found) out = std::to_string(v);
       return found;
     }},
    {"getString", 5,
     [](const JParams& p, bool r, std::string& out) {
       // Starts as null so that the delete[] is harmless when the name is missing; a found string
       // is a new array that the caller frees.
       char* v = nullptr;
       const bool found = p.getString("v", v, r);
       if (found) out = v;
       delete[] v;
       return found;
     }},
    {"getStdString", 5, [](const JParams& p, bool r, std::string& out) { return p.getStdString("v", out, r); }},
    {"getBool", 2,
     [](const JParams& p, bool r, std::string& out) {
       bool v = false;
       const bool found = p.getBool("v", v, r);
       if (found) out = v ? "true" : "false";
       return found;
     }},
    {"getBinary", 1,
     [](const JParams& p, bool r, std::string& out) {
       uint8_t* v = nullptr;
       uint32_t length = 0;
       const bool found = p.getBinary("v", v, &length, r);
       // Copied by length, since binary data may hold zero bytes and has no terminator.
       if (found) out.assign(reinterpret_cast<char*>(v), length);
       delete[] v;
       return found;
     }},
};

TEST(JParams, MissingNamesGiveFalseOrTheMissingParameterError) {
  JParams empty;
  JParams transferred;
  transferred.setInt64("v", 1);
  JParams target(std::move(transferred));  // "v" is now listed without a value
  // A name that was never set and a name whose value was moved away have to behave alike.
  for (const JParams* params : {&empty, &transferred}) {
    for (const auto& getter : kGetters) {
      SCOPED_TRACE(getter.name);
      std::string out = "untouched";
      EXPECT_FALSE(getter.get(*params, false, out));
      EXPECT_EQ("untouched", out);
      const auto error = thrown<JRPCMissingParameterError>([&] { getter.get(*params, true, out); });
      ASSERT_NE(nullptr, error);
      EXPECT_EQ("v", error->name);
      EXPECT_EQ("untouched", out);
    }
  }
}

TEST(JParams, AMismatchThrowsWithTheWantedAndActualTypesAndLeavesTheOutPlace) {
  const uint8_t bytes[] = {1, 2};
  const struct {
    const char* what;
    std::function<void(JParams&)> store;
    uint32_t actual;
    // The getters that must refuse the stored type. The loop skips the others, which can read it.
    std::vector<std::string> mismatching;
  } cases[] = {
      {"binary",
       [&](JParams& p) { p.setBinary("v", bytes, 2); },
       JVariant::kBinary,
       {"getDouble", "getInt32", "getInt64", "getString", "getStdString", "getBool"}},
      {"letters",
       [](JParams& p) { p.setString("v", "letters"); },
       JVariant::kString,
       {"getDouble", "getInt32", "getInt64", "getBool", "getBinary"}},
  };
  for (const auto& c : cases) {
    JParams params;
    c.store(params);
    for (const auto& getter : kGetters) {
      if (std::find(c.mismatching.begin(), c.mismatching.end(), getter.name) == c.mismatching.end()) continue;
      SCOPED_TRACE(testing::Message() << getter.name << " of " << c.what);
      std::string out = "untouched";
      // A value of the wrong type throws even where a missing name would only give false, and the
      // out parameter must keep its old content.
      const auto error = thrown<JRPCTypeMismatchError>([&] { getter.get(params, true, out); });
      ASSERT_NE(nullptr, error);
      EXPECT_EQ(static_cast<int32_t>(getter.wanted), error->wanted);
      EXPECT_EQ(static_cast<int32_t>(c.actual), error->actual);
      EXPECT_EQ("untouched", out);
    }
  }
}

TEST(JParams, GettersConvertTheStoredValue) {
  JParams params;
  params.setInt64("v", 5000000000);
  std::string out;
  // The 32-bit getter keeps the low 32 bits and raises no error: 5000000000 - 4294967296 =
  // 705032704.
  EXPECT_TRUE(kGetters[1].get(params, true, out));
  EXPECT_EQ("705032704", out);
  EXPECT_TRUE(kGetters[2].get(params, false, out));
  EXPECT_EQ("5000000000", out);
  // Asking for a string turns the integer into its decimal text, so this is no mismatch.
  EXPECT_TRUE(kGetters[4].get(params, true, out));
  EXPECT_EQ("5000000000", out);
}

TEST(JParams, AddingUnderAPresentNameReplacesTheValue) {
  JParams params;
  params.setInt64("a", 1);
  params.setString("a", "second");
  // The added variant is linked to this local one. add() has to cut that link, or the stored value
  // would go on pointing into this stack frame; "t" must not turn up among the names either.
  JVariant tail = JVariant::fromInt64("t", 0);
  params.add(new JVariant(JVariant::fromBool("b", true, &tail)));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), params.getNames());
  EXPECT_EQ("second", params.find("a", true)->textValue());
  EXPECT_EQ(nullptr, params.find("b", true)->getNext());
}

TEST(JParams, NamesSortByUnsignedBytes) {
  JParams params;
  // "_err_10_id" comes before "_err_1_id" because '0' is a smaller byte than '_', so numbered
  // names do not come in numeric order. The name that starts with 0xC3 is last only when bytes
  // compare as unsigned; as signed chars it would come first.
  for (const char* name : {"b", "a", "_x", "ab", "\xC3\xA9", "_err_1_id", "_err_10_id", "1", "Z"})
    params.setBool(name, true);
  EXPECT_EQ((std::vector<std::string>{"1", "Z", "_err_10_id", "_err_1_id", "_x", "a", "ab", "b", "\xC3\xA9"}),
            params.getNames());
}

TEST(JParams, TransferLeavesTheSourceWithNamesButNoValues) {
  // Held by pointer so that the source can be destroyed while the target is still in use.
  auto source = std::make_unique<JParams>();
  source->setInt64("a", 1);
  source->setString("b", "x");
  JParams target;
  target.setBool("old", true);
  // The assignment replaces the target's content, so "old" is gone afterwards.
  target = std::move(*source);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), target.getNames());
  EXPECT_EQ(1, target.find("a", true)->integerValue());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), source->getNames());
  EXPECT_EQ(nullptr, source->find("a", false));
  EXPECT_NE(nullptr, thrown<JRPCMissingParameterError>([&] { source->find("b", true); }));
  // Type 0 marks a name that is listed without a value.
  EXPECT_EQ((std::map<std::string, uint32_t>{{"a", 0}, {"b", 0}}), source->getTypes());
  // Filled beforehand to show that toString() replaces the text: a source without values gives an
  // empty string and not the old "x".
  std::string text = "x";
  source->toString(text, ',');
  EXPECT_EQ("", text);
  source.reset();  // deletes nothing the target holds
  EXPECT_EQ("x", target.find("b", true)->textValue());
}

TEST(JParams, AddAllCopiesValuesAndSkipsNamesWithoutOne) {
  JParams source;
  source.setInt64("a", 1);
  source.setString("b", "x");
  // Takes the values of "a" and "b", while their names stay behind in `source`.
  JParams moved(std::move(source));
  source.setDouble("c", 2.5);
  JParams target;
  target.setInt64("a", 9);
  // "a" keeps its 9 in this step, as an empty entry must not overwrite a value; the next call
  // replaces it by 1 from `moved`.
  target.addAll(source);  // "a" and "b" have no value in source
  target.addAll(moved);
  EXPECT_EQ((std::map<std::string, uint32_t>{{"a", 3}, {"b", 5}, {"c", 4}}), target.getTypes());
  EXPECT_EQ(1, target.find("a", true)->integerValue());
  // Clearing the origin shows that addAll() copied the values and did not share them.
  moved.clear();
  EXPECT_EQ("x", target.find("b", true)->textValue());
}

TEST(JParams, ParseAddsEachValueAndARepeatedNameKeepsTheLast) {
  JParams params;
  // Set before parsing to show that parse() adds to what is there and does not clear it.
  params.setInt64("z", 0);
  // The result is the number of characters read, here the whole text: 3 + 2 + 3 + 2 + 5 = 15.
  EXPECT_EQ(15u, params.parse("a=1, a=2, b=\"x\""));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "z"}), params.getNames());
  EXPECT_EQ(2, params.find("a", true)->integerValue());
}

TEST(JParams, SerialiseUsesTheGivenSeparator) {
  JParams params;
  params.setInt64("b", 2);
  params.setInt64("a", 1);
  params.add(new JVariant());  // type 0: written as nothing
  std::string text;
  params.toString(text, ';');
  // A space follows the given separator, and the entry of type 0 leaves no stray separator behind.
  // The order is by name, not by insertion.
  EXPECT_EQ("a=1; b=2", text);
  // The length is an upper bound for sizing a buffer, so it is not compared for equality.
  EXPECT_GE(params.serialisedLength(), text.size());
}

}  // namespace
