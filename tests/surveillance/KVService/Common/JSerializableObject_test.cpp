// Serialisable objects: keys with and without an index, nested objects, the chain that several
// saves build, required and optional fields on load, and values that do not read as numbers.
#include "surveillance/KVService/Common/JSerializableObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "tests/support/WireForm.h"

namespace {

// Holds one integer and, optionally, a text and a nested Inner.
class Inner : public JSerializableObject {
 public:
  // A virtual call in a constructor reaches the version of the class under construction, so each
  // class here registers its own fields in its own constructor.
  Inner() { describeFields(); }
  void describeFields() override { addField(FieldDescriptor("depth", FieldDescriptor::kInteger, &depth, true, 4)); }
  int32_t depth = 0;
};

class Sample : public JSerializableObject {
 public:
  // The two flags must be set before describeFields runs, because they decide which fields it
  // adds.
  explicit Sample(bool withText = true, bool withInner = false) : withText(withText), withInner(withInner) {
    describeFields();
  }
  // A descriptor holds the address of a member, so the copy describes its own members rather than
  // sharing the original's descriptors. The nested inner object is not copied and starts again
  // with a depth of 0.
  Sample(const Sample& other)
      : JSerializableObject(other), withText(other.withText), withInner(other.withInner), threshold(other.threshold) {
    std::memcpy(label, other.label, sizeof label);
    describeFields();
  }
  void describeFields() override {
    // The order of these calls is the order of the keys in a saved chain and the order in which
    // load looks for them.
    addField(FieldDescriptor("threshold", FieldDescriptor::kInteger, &threshold, true, 4));
    if (withText) addField(FieldDescriptor("label", FieldDescriptor::kString, label, true, 0));
    if (withInner) addField(FieldDescriptor("inner", FieldDescriptor::kObject, &inner, true, 0));
  }
  bool withText;
  bool withInner;
  int32_t threshold = 0;
  char label[FieldDescriptor::kTextCapacity] = {};
  Inner inner;
};

// Three integers: A and C required, B optional.
class Triple : public JSerializableObject {
 public:
  Triple() { describeFields(); }
  void describeFields() override {
    addField(FieldDescriptor("A", FieldDescriptor::kInteger, &a, true, 4));
    addField(FieldDescriptor("B", FieldDescriptor::kInteger, &b, false, 4));
    addField(FieldDescriptor("C", FieldDescriptor::kInteger, &c, true, 4));
  }
  // The distinct starting values let a test tell a field that load skipped or never reached from
  // one it stored.
  int32_t a = 1, b = 2, c = 3;
};

class Nothing : public JSerializableObject {
 public:
  void describeFields() override {}
};

// With no fields described, both save and load return false, even when the parameters do contain a
// key.
TEST(JSerializableObject, AnObjectWithoutFieldsSavesNothingAndDoesNotLoad) {
  Nothing nothing;
  VariableList list;
  EXPECT_FALSE(nothing.save(list, -1));
  EXPECT_TRUE(list.empty());
  JParams params;
  params.setInt64("x", 1);
  EXPECT_FALSE(nothing.load(params, -1));
}

TEST(JSerializableObject, KeysCarryTheIndexAsAnUnsignedSuffix) {
  const struct {
    int32_t index;
    const char* threshold;
    // Index -1 means no suffix at all, while 0 is an ordinary index and is written out as
    // "threshold0".
    const char* label;
  } cases[] = {{-1, "threshold", "label"}, {0, "threshold0", "label0"}, {12, "threshold12", "label12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Sample sample;
    sample.threshold = 40;
    std::strcpy(sample.label, "gate");
    VariableList list;
    ASSERT_TRUE(sample.save(list, c.index));
    EXPECT_EQ((std::vector<std::string>{c.threshold, c.label}), chainNames(list));
    EXPECT_EQ("40", chainValue(list, c.threshold));
    EXPECT_EQ("gate", chainValue(list, c.label));
    EXPECT_EQ(JVariant::kInteger, list.at(0).getType());
    EXPECT_EQ(JVariant::kString, list.at(1).getType());

    // The round trip goes through the text form, so the integer must survive being turned into
    // text and read back.
    JParams params;
    receive(list, params);
    Sample loaded;
    ASSERT_TRUE(loaded.load(params, c.index));
    EXPECT_EQ(40, loaded.threshold);
    EXPECT_STREQ("gate", loaded.label);
  }
}

TEST(JSerializableObject, ANestedObjectIsSavedInPlaceWithTheSameIndex) {
  Sample sample(true, true);
  sample.inner.depth = 9;
  VariableList list;
  ASSERT_TRUE(sample.save(list, 4));
  // The nested field adds its own key with the outer index, "depth4"; the descriptor's name
  // "inner" appears nowhere in the chain.
  EXPECT_EQ((std::vector<std::string>{"threshold4", "label4", "depth4"}), chainNames(list));

  JParams params;
  receive(list, params);
  Sample loaded(true, true);
  ASSERT_TRUE(loaded.load(params, 4));
  EXPECT_EQ(9, loaded.inner.depth);
  // The nested object is required: without its key the whole load fails.
  JParams partial;
  // Both of the outer object's own keys are present, so the missing "depth4" alone makes the load
  // fail.
  partial.setInt64("threshold4", 1);
  partial.setString("label4", "x");
  EXPECT_FALSE(loaded.load(partial, 4));
}

TEST(JSerializableObject, MinusOneIsSentSignedAndIntegersReadFromAnyText) {
  Sample sample(false);
  sample.threshold = -1;
  VariableList list;
  ASSERT_TRUE(sample.save(list, -1));
  // The node holds -1 itself, not its unsigned 32-bit form 4294967295.
  EXPECT_EQ(-1, list.at(0).integerValue());
  JParams params;
  receive(list, params);
  Sample loaded(false);
  loaded.threshold = 5;
  ASSERT_TRUE(loaded.load(params, -1));
  EXPECT_EQ(-1, loaded.threshold);

  const struct {
    const char* text;
    int32_t expected;
  } texts[] = {{"25", 25}, {"abc", 0}, {"  -7x", -7}, {"", 0}, {"+12", 12}, {"4294967295", -1}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    JParams in;
    in.setString("threshold", t.text);
    // 99 is none of the expected results, so a field that load left alone cannot pass for one read
    // as 0.
    loaded.threshold = 99;
    ASSERT_TRUE(loaded.load(in, -1));
    EXPECT_EQ(t.expected, loaded.threshold);
  }
  JParams boolean;
  boolean.setBool("threshold", true);
  ASSERT_TRUE(loaded.load(boolean, -1));
  EXPECT_EQ(0, loaded.threshold);  // "true" does not begin with a number
}

TEST(JSerializableObject, RequiredFieldsEndTheLoadAndOptionalOnesAreSkipped) {
  {
    // A is required and described first, so its absence ends the load before C is looked up,
    // although C is present.
    JParams onlyC;
    onlyC.setInt64("C", 30);
    Triple triple;
    EXPECT_FALSE(triple.load(onlyC, -1));
    EXPECT_EQ(3, triple.c);  // not reached
  }
  {
    JParams aAndC;
    aAndC.setInt64("A", 10);
    aAndC.setInt64("C", 30);
    aAndC.setInt64("D", 40);  // described by nobody: ignored
    Triple triple;
    EXPECT_TRUE(triple.load(aAndC, -1));
    EXPECT_EQ(10, triple.a);
    // B is optional and absent: it keeps its starting value, and the load goes on to C.
    EXPECT_EQ(2, triple.b);
    EXPECT_EQ(30, triple.c);
  }
  {
    // Fields read before the failure keep their new values.
    JParams aAndB;
    // C, the last required field, is missing. The load returns false but does not undo A and B, so
    // a caller must not take the object as unchanged after a failure.
    aAndB.setInt64("A", 10);
    aAndB.setInt64("B", 20);
    Triple triple;
    EXPECT_FALSE(triple.load(aAndB, -1));
    EXPECT_EQ(10, triple.a);
    EXPECT_EQ(20, triple.b);
  }
}

TEST(JSerializableObject, TwoSavesIntoOneListMakeOneChain) {
  // The first object has no text field, so it adds one node and the second adds two, three in all.
  Sample first(false), second;
  first.threshold = 1;
  second.threshold = 2;
  std::strcpy(second.label, "b");
  VariableList list;
  ASSERT_TRUE(first.save(list, 0));
  ASSERT_TRUE(second.save(list, 1));
  EXPECT_EQ((std::vector<std::string>{"threshold0", "threshold1", "label1"}), chainNames(list));
  // The head is still the first node of the first save and the third node ends the chain, so the
  // second save was linked behind the first rather than starting a chain of its own.
  EXPECT_EQ(&list.at(0), list.head());
  EXPECT_EQ(nullptr, list.at(2).getNext());

  JParams params;
  receive(list, params);
  Sample a(false), b;
  ASSERT_TRUE(a.load(params, 0));
  ASSERT_TRUE(b.load(params, 1));
  EXPECT_EQ(1, a.threshold);
  EXPECT_EQ(2, b.threshold);
  EXPECT_STREQ("b", b.label);
}

TEST(JSerializableObject, ALongTextIsCutToItsMember) {
  JParams params;
  params.setInt64("threshold", 0);
  params.setString("label", std::string(300, 'x') + "tail");
  Sample sample;
  ASSERT_TRUE(sample.load(params, -1));
  // Of the 304 characters given, 255 are kept, with the terminating zero after them; the cut is
  // not an error, and load still returns true.
  EXPECT_EQ(std::string(255, 'x'), sample.label);
}

// Unlike a missing key, which makes load return false, a binary value raises an error. It is
// thrown as a pointer, so the handler has to delete it.
TEST(JSerializableObject, ABinaryValueUnderADescribedKeyThrows) {
  JParams params;
  const uint8_t bytes[] = {1, 2, 3};
  params.setBinary("threshold", bytes, sizeof bytes);
  Sample sample;
  try {
    sample.load(params, -1);
    // Reached only when load returns normally, which is itself the failure here.
    ADD_FAILURE() << "no error";
  } catch (JError* error) {
    EXPECT_NE(nullptr, dynamic_cast<JRPCTypeMismatchError*>(error));
    delete error;
  }
}

TEST(JSerializableObject, CopiesDescribeThemselvesAndRemoveFieldTakesTheFirstMatch) {
  Sample original;
  original.threshold = 3;
  Sample copy(original);
  original.threshold = 4;
  VariableList list;
  ASSERT_TRUE(copy.save(list, -1));
  // The copy still saves 3 after the original changed to 4, which shows that its descriptors point
  // at its own threshold.
  EXPECT_EQ("3", chainValue(list, "threshold"));

  // A second field of the same name is accepted and goes to the end, giving threshold, label,
  // threshold. It points at another member so that the two can be told apart.
  copy.addField(FieldDescriptor("threshold", FieldDescriptor::kInteger, &copy.inner.depth, true, 4));
  copy.removeField("Threshold");  // case-sensitive: nothing removed
  EXPECT_EQ(3u, copy.describedFields().size());
  copy.removeField("threshold");
  ASSERT_EQ(2u, copy.describedFields().size());
  EXPECT_STREQ("label", copy.describedFields()[0].name);
  // The first threshold is gone; the one left is the later addition, recognised by its address.
  EXPECT_EQ(&copy.inner.depth, copy.describedFields()[1].field);
  copy.clearFields();
  EXPECT_TRUE(copy.describedFields().empty());
}

}  // namespace
