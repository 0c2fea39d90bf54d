/*
 * Exercises copying and clearing of variants, chiefly the question of who owns what: strings and
 * arrays must be duplicated, an object pointer must gain a reference, and a by-reference value
 * must leave its target alone. Owned clears its variant at the end of its scope, and the fixture
 * then compares the number of live test objects, so a lost release fails there. Results are mostly
 * compared as the text that describe() makes of type and value.
 */
#include "platform/com/automation/variant.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/com/automation/safearray.h"
#include "tests/platform/com/automation/VariantValues.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

using namespace testvalues;

// Sizes and offsets on x86-64; the 32-bit design has 16, 8, 16, 32 and 16 + 8 per dimension.
static_assert(sizeof(VARIANT) == 16 && offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, lVal) == 8);
// A DECIMAL covers the whole variant and overlaps vt at offset 0, so storing decVal overwrites the
// type code, which has to be set afterwards.
static_assert(sizeof(DECIMAL) == 16 && offsetof(VARIANT, decVal) == 0);
static_assert(sizeof(CY) == 8 && sizeof(DATE) == 8 && sizeof(VARIANT_BOOL) == 2);
static_assert(sizeof(SAFEARRAY) == 32 && sizeof(SAFEARRAYBOUND) == 8);

using VariantTest = ComTest;

TEST_F(VariantTest, CopyGivesTheCopyItsOwnString) {
  Owned source(text(u"abc"));
  Owned copy;
  ASSERT_EQ(S_OK, VariantCopy(&copy.v, &source.v));
  EXPECT_NE(source.v.bstrVal, copy.v.bstrVal);
  // Clearing the source first means that a copy sharing its string would now point at freed
  // memory.
  VariantClear(&source.v);
  EXPECT_EQ("VT_BSTR 'abc'", describe(copy.v));
}

TEST_F(VariantTest, CopyCopiesArraysDeeply) {
  Owned source(make(VT_ARRAY | VT_BSTR, [](VARIANT& v) { v.parray = SafeArrayCreateVector(VT_BSTR, 0, 1); }));
  LONG index = 0;
  const BSTR one = SysAllocString(u"one");
  ASSERT_EQ(S_OK, SafeArrayPutElement(source.v.parray, &index, one));
  // SafeArrayPutElement stores its own copy of the string, so the caller still frees the one it
  // passed.
  SysFreeString(one);
  Owned copy;
  ASSERT_EQ(S_OK, VariantCopy(&copy.v, &source.v));
  ASSERT_NE(source.v.parray, copy.v.parray);
  const BSTR two = SysAllocString(u"two");
  // Only the source's element is replaced; a copy that shared the element storage would now read
  // "two".
  SafeArrayPutElement(source.v.parray, &index, two);
  SysFreeString(two);
  BSTR element = nullptr;
  ASSERT_EQ(S_OK, SafeArrayGetElement(copy.v.parray, &index, &element));
  EXPECT_EQ(std::u16string(u"one"), element);
  SysFreeString(element);
}

TEST_F(VariantTest, CopyAddsAReferenceAndClearReleasesIt) {
  CountingObject* const object = new CountingObject;
  // The variant takes over the creator's reference, so the count is 1 here, 2 while the copy lives
  // and 1 again after the inner scope.
  Owned source(make(VT_DISPATCH, [object](VARIANT& v) { v.pdispVal = object; }));
  {
    Owned copy;
    ASSERT_EQ(S_OK, VariantCopy(&copy.v, &source.v));
    EXPECT_EQ(object, copy.v.pdispVal);
    EXPECT_EQ(2u, object->references());
  }
  EXPECT_EQ(1u, object->references());
}

TEST_F(VariantTest, ByReferenceValuesAreCopiedAsReferences) {
  LONG storage = 5;
  VARIANT reference = testvalues::reference(VT_I4, &storage);
  Owned copy;
  ASSERT_EQ(S_OK, VariantCopy(&copy.v, &reference));
  EXPECT_EQ(&storage, copy.v.plVal);
  // Clearing a VT_BYREF variant only resets the variant; the storage belongs to whoever supplied
  // the pointer.
  EXPECT_EQ(S_OK, VariantClear(&copy.v));
  EXPECT_EQ(5, storage);
}

TEST_F(VariantTest, CopyIndGivesTheValueReferredTo) {
  LONG number = 7;
  BSTR name = SysAllocString(u"name");
  Owned inner(text(u"inner"));
  DECIMAL amount = decimal(true, 2, 12345).decVal;
  const struct {
    VARIANT reference;
    const char* expected;
  } cases[] = {
      {reference(VT_I4, &number), "VT_I4 7"},
      {reference(VT_BSTR, &name), "VT_BSTR 'name'"},
      {reference(VT_VARIANT, &inner.v), "VT_BSTR 'inner'"},
      {reference(VT_DECIMAL, &amount), "VT_DECIMAL -0:12345e-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Owned value;
    ASSERT_EQ(S_OK, VariantCopyInd(&value.v, &c.reference));
    EXPECT_EQ(c.expected, describe(value.v));
  }
  // Source and destination are the same variant here. The result must be a new string, because
  // outer is then cleared and name is still freed separately.
  VARIANT outer = reference(VT_BSTR, &name);
  ASSERT_EQ(S_OK, VariantCopyInd(&outer, &outer)) << "in place";
  EXPECT_NE(name, outer.bstrVal);
  VariantClear(&outer);
  SysFreeString(name);

  VARIANT twice = reference(VT_I4, &number);
  VARIANT indirect = reference(VT_VARIANT, &twice);
  // The destination starts with a value so that the refused call can be seen to leave it intact.
  Owned kept(text(u"kept"));
  EXPECT_EQ(E_INVALIDARG, VariantCopyInd(&kept.v, &indirect)) << "a reference to a reference";
  EXPECT_EQ("VT_BSTR 'kept'", describe(kept.v));
}

TEST_F(VariantTest, RefusesTypeCodesAVariantCannotHold) {
  // 15 lies unused between VT_DECIMAL (14) and VT_I1 (16); VT_VARIANT is valid only together with
  // VT_BYREF or VT_ARRAY.
  for (const VARTYPE vt : {VARTYPE(15), VARTYPE(VT_VARIANT), VARTYPE(VT_VOID), VARTYPE(VT_BYREF | VT_EMPTY),
                           VARTYPE(VT_VECTOR | VT_I4), VARTYPE(VT_ARRAY | VT_EMPTY)}) {
    SCOPED_TRACE(vt);
    VARIANT bad = make(vt, [](VARIANT&) {});
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&bad));
    Owned copy(i4(1));
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&copy.v, &bad));
    EXPECT_EQ("VT_I4 1", describe(copy.v));
  }
}

}  // namespace
