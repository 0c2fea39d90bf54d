/*
 * Checks the two strings that dispatchCallText builds for a dispatch call, one for the member and
 * one for its arguments. Each test packs its values into Arguments, which stores them as an
 * argument block and frees them at the end, and textOf runs the call and narrows both strings for
 * comparison. The fixture supplies the type information of ITestControl, from which names are
 * looked up; passing null instead shows the text without names. A small type library with one very
 * long method serves the test of the limit on names.
 */
#include "common/DispatchCallText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/automation/safearray.h"
#include "platform/com/typeinfo/typelib.h"
#include "tests/common/ControlTest.h"

namespace {

// A member with 20 parameters, p1 ... p20, in a library of its own.
inline constexpr IID IID_IWide = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A811}");
inline constexpr GUID LIBID_Wide = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A812}");
inline constexpr kvcom::ParamEntry kWideParams[] = {{u"p1", VT_I4},  {u"p2", VT_I4},  {u"p3", VT_I4},  {u"p4", VT_I4},
                                                    {u"p5", VT_I4},  {u"p6", VT_I4},  {u"p7", VT_I4},  {u"p8", VT_I4},
                                                    {u"p9", VT_I4},  {u"p10", VT_I4}, {u"p11", VT_I4}, {u"p12", VT_I4},
                                                    {u"p13", VT_I4}, {u"p14", VT_I4}, {u"p15", VT_I4}, {u"p16", VT_I4},
                                                    {u"p17", VT_I4}, {u"p18", VT_I4}, {u"p19", VT_I4}, {u"p20", VT_I4}};
// The id 9 is the one the last test passes to textOf to find this member.
inline constexpr kvcom::MemberEntry kWideMembers[] = {
    {9, u"Wide", kvcom::MemberKind::Method, kWideParams, VT_VOID, nullptr, nullptr}};
inline constexpr kvcom::InterfaceEntry kWide = {IID_IWide, u"IWide", nullptr, kvcom::InterfaceKind::Dispatch,
                                                kWideMembers};
inline constexpr const kvcom::InterfaceEntry* kWideInterfaces[] = {&kWide};
inline constexpr kvcom::TypeLibEntry kWideLibrary = {LIBID_Wide, 1, 0, 0, u"WideLib", nullptr, kWideInterfaces, {}};

// Arguments given in declaration order, stored reversed as an argument block holds them.
class Arguments {
 public:
  // Copies the variants but not what they point to, so this object takes over their strings and
  // arrays. The caller must not clear its own copies.
  explicit Arguments(std::vector<VARIANT> declared) : block(declared.rbegin(), declared.rend()) {}
  // Frees strings and arrays; for a VT_BYREF value VariantClear leaves the referenced variable
  // alone.
  ~Arguments() {
    for (VARIANT& value : block) VariantClear(&value);
  }
  // Filled afresh on each call, with no named arguments. The pointers lead into this object and
  // last only as long as it does.
  DISPPARAMS* params() {
    dispParams = {block.data(), nullptr, static_cast<UINT>(block.size()), 0};
    return &dispParams;
  }

 private:
  std::vector<VARIANT> block;
  DISPPARAMS dispParams{};
};

VARIANT i4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANT i2(SHORT value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}
VARIANT text(const OLECHAR* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value);
  return v;
}

// Holds one reference to the type information of ITestControl for the length of a test.
class DispatchCallTextTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TestControlLib, 1, 0, 0, &lib));
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_ITestControl, &info));
    // The type information carries its own reference, so the library pointer can go at once.
    lib->Release();
  }
  void TearDown() override {
    // Has to precede the base TearDown, which counts the live COM objects and would report this
    // one as not released.
    if (info != nullptr) info->Release();
    ControlTest::TearDown();
  }

  // Returns the argument text and stores the member text in `member`. The strings are narrowed
  // character by character, which is enough for the ASCII texts these tests expect.
  static std::string textOf(DISPID dispid, Arguments& arguments, ITypeInfo* typeInfo, std::string* member) {
    std::u16string argumentText;
    std::u16string memberText = u"";
    dispatchCallText(dispid, arguments.params(), argumentText, memberText, typeInfo);
    *member = std::string(memberText.begin(), memberText.end());
    return std::string(argumentText.begin(), argumentText.end());
  }

  ITypeInfo* info = nullptr;
};

TEST_F(DispatchCallTextTest, NamesTheMemberAndEachArgumentInDeclarationOrder) {
  Arguments arguments({i4(3), i2(1)});
  std::string member;
  EXPECT_EQ("lValue = '3' (VT_I4), sStep = '1' (VT_I2)", textOf(3, arguments, info, &member));
  EXPECT_EQ("Add", member);
}

// Names can be lacking in two ways, no type information at all or a type without the member, and
// both must give the same form. The second call reuses the same block, so building the text must
// leave the arguments intact.
TEST_F(DispatchCallTextTest, WithoutNamesShowsTheDispidAndUnnamedArguments) {
  Arguments arguments({i4(-7), text(u"abc")});
  std::string member;
  EXPECT_EQ("'-7' (VT_I4), 'abc' (VT_BSTR)", textOf(-523, arguments, nullptr, &member));
  EXPECT_EQ("DISPID = -523", member);
  EXPECT_EQ("'-7' (VT_I4), 'abc' (VT_BSTR)", textOf(77, arguments, info, &member)) << "a member the type lacks";
  EXPECT_EQ("DISPID = 77", member);
}

TEST_F(DispatchCallTextTest, PropertyPutValueHasNoParameterName) {
  // The names of a property are those of its first accessor, the get, which has no parameter.
  Arguments arguments({i4(5)});
  std::string member;
  EXPECT_EQ("'5' (VT_I4)", textOf(1, arguments, info, &member));
  EXPECT_EQ("Port", member);
}

// Covers values whose type code or text is special: a reference shows the value it points to but
// its type as Unknown, and an error code and an array have no text form and come out empty.
TEST_F(DispatchCallTextTest, ValuesPrintAsTheirConvertedTextWithTheirOwnTypeCode) {
  LONG referenced = 42;
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &referenced;
  VARIANT flag;
  VariantInit(&flag);
  flag.vt = VT_BOOL;
  // VARIANT_TRUE is -1, hence the '-1' in the expected text.
  flag.boolVal = VARIANT_TRUE;
  VARIANT error;
  VariantInit(&error);
  error.vt = VT_ERROR;
  error.scode = E_FAIL;
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_I4;
  // Arguments destroys this array when it clears its block.
  array.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  VARIANT real;
  VariantInit(&real);
  real.vt = VT_R8;
  real.dblVal = 0.1;
  Arguments arguments({byRef, flag, error, array, real});
  std::string member;
  EXPECT_EQ("'42' (Unknown), '-1' (VT_BOOL), '' (Unknown), '' (Unknown), '0.1' (VT_R8)",
            textOf(-1, arguments, nullptr, &member));
}

TEST_F(DispatchCallTextTest, NoArgumentsGiveAnEmptyText) {
  Arguments arguments({});
  std::string member;
  EXPECT_EQ("", textOf(4, arguments, info, &member));
  EXPECT_EQ("Fail", member);
  std::u16string argumentText;
  std::u16string memberText;
  // A null argument block is accepted too and leaves the argument text empty.
  dispatchCallText(4, nullptr, argumentText, memberText, info);
  EXPECT_TRUE(argumentText.empty());
}

// Wide has 20 parameters, one more than get a name, so the twentieth value must still be printed,
// but bare: "p19 = '19' (VT_I4), '20' (VT_I4)".
TEST_F(DispatchCallTextTest, NamesOnlyTheFirstNineteenParameters) {
  // The fixture registers only the test control's library, so this test registers its own and
  // revokes it at the end.
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kWideLibrary));
  ITypeLib* lib = nullptr;
  ITypeInfo* wide = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_Wide, 1, 0, 0, &lib));
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_IWide, &wide));
  std::vector<VARIANT> values;
  for (LONG i = 1; i <= 20; ++i) values.push_back(i4(i));
  Arguments arguments(values);
  std::string member;
  const std::string argumentText = textOf(9, arguments, wide, &member);
  EXPECT_EQ("Wide", member);
  EXPECT_NE(std::string::npos, argumentText.find("p19 = '19' (VT_I4), '20' (VT_I4)")) << argumentText;
  // Position 0 means that the text starts with p1, so the reversed block was read back in
  // declaration order.
  EXPECT_EQ(0u, argumentText.find("p1 = '1' (VT_I4), p2 = '2'"));
  // Both references must be gone before TearDown compares the object count.
  wide->Release();
  lib->Release();
  kvcom::RevokeTypeLibTable(kWideLibrary);
}

}  // namespace
