/*
 * Checks SAFEARRAYs from creation to destruction: bounds, element order, locking, ownership and
 * refused shapes. Elements are put and fetched by indices that start at each dimension's lower
 * bound, or read straight from the data block. Strings, interface references and VARIANTs are
 * duplicated on the way in and out, so callers release theirs and SafeArrayDestroy releases the
 * array's. The reference count of a CountingObject makes that visible.
 */
#include "platform/com/automation/safearray.h"

#include <gtest/gtest.h>

#include "tests/platform/com/automation/VariantValues.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

using namespace testvalues;
using SafeArrayTest = ComTest;

struct Bounds {
  LONG lower;
  LONG upper;
};

// Dimensions are numbered from 1, with the leftmost index first.
Bounds boundsOf(SAFEARRAY* array, UINT dim) {
  Bounds bounds{};
  EXPECT_EQ(S_OK, SafeArrayGetLBound(array, dim, &bounds.lower));
  EXPECT_EQ(S_OK, SafeArrayGetUBound(array, dim, &bounds.upper));
  return bounds;
}

TEST_F(SafeArrayTest, KeepsBoundsPerDimensionAndStoresTheRightmostIndexFastest) {
  // Each entry gives the element count before the lower bound, so {3, -1} ends at -1 + 3 - 1 = 1.
  SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}};  // rows 1..2, columns -1..1
  SAFEARRAY* const array = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(nullptr, array);
  EXPECT_EQ(2u, SafeArrayGetDim(array));
  EXPECT_EQ(4u, array->cbElements);
  EXPECT_EQ(1, boundsOf(array, 1).lower);
  EXPECT_EQ(2, boundsOf(array, 1).upper);
  EXPECT_EQ(-1, boundsOf(array, 2).lower);
  EXPECT_EQ(1, boundsOf(array, 2).upper);
  for (LONG row = 1; row <= 2; ++row)
    for (LONG column = -1; column <= 1; ++column) {
      LONG indices[] = {row, column};
      // The value tells its position: row 1, column -1 gives 9 and row 2, column 1 gives 21, so a
      // wrong order in memory shows up below.
      LONG value = row * 10 + column;
      ASSERT_EQ(S_OK, SafeArrayPutElement(array, indices, &value));
    }
  void* data = nullptr;
  ASSERT_EQ(S_OK, SafeArrayAccessData(array, &data));
  const LONG* const elements = static_cast<const LONG*>(data);
  EXPECT_EQ((std::vector<LONG>{9, 10, 11, 19, 20, 21}), std::vector<LONG>(elements, elements + 6));
  // Access holds a lock, and a locked array must survive the attempt to destroy it; the rest of
  // the test goes on using it.
  EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(array));
  EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));
  // One lock was taken and it is already released, so there is none left to give back.
  EXPECT_EQ(E_UNEXPECTED, SafeArrayUnaccessData(array));

  LONG value = 0;
  LONG inside[] = {2, 0};
  ASSERT_EQ(S_OK, SafeArrayGetElement(array, inside, &value));
  EXPECT_EQ(20, value);
  // Each pair steps just past one bound: row 0 or 3, column -2 or 2.
  for (const auto& outside : {std::pair<LONG, LONG>{0, 0}, {3, 0}, {1, -2}, {1, 2}}) {
    LONG indices[] = {outside.first, outside.second};
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetElement(array, indices, &value));
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(array, indices, &value));
  }
  LONG bound;
  EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetLBound(array, 0, &bound));
  EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetUBound(array, 3, &bound));
  EXPECT_EQ(S_OK, SafeArrayDestroy(array));
}

TEST_F(SafeArrayTest, OwnsCopiesOfStringsReferencesAndVariants) {
  CountingObject* const object = new CountingObject;
  SAFEARRAY* const strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
  SAFEARRAY* const objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  // With a lower bound of 5 and one element, 5 is the only valid index.
  SAFEARRAY* const variants = SafeArrayCreateVector(VT_VARIANT, 5, 1);
  ASSERT_TRUE(strings && objects && variants);
  LONG first = 0;
  LONG fifth = 5;
  BSTR given = SysAllocString(u"given");
  // A BSTR or an interface pointer is passed itself, whereas a VARIANT or a number is passed by
  // address.
  ASSERT_EQ(S_OK, SafeArrayPutElement(strings, &first, given));
  SysFreeString(given);  // the array holds its own copy
  ASSERT_EQ(S_OK, SafeArrayPutElement(objects, &first, static_cast<IUnknown*>(object)));
  EXPECT_EQ(2u, object->references());
  Owned value(text(u"in a variant"));
  ASSERT_EQ(S_OK, SafeArrayPutElement(variants, &fifth, &value.v));

  BSTR taken = nullptr;
  ASSERT_EQ(S_OK, SafeArrayGetElement(strings, &first, &taken));
  EXPECT_EQ(std::u16string(u"given"), taken);
  SysFreeString(taken);
  IUnknown* held = nullptr;
  ASSERT_EQ(S_OK, SafeArrayGetElement(objects, &first, &held));
  // One reference belongs to the test, one to the array and one to the pointer just fetched.
  EXPECT_EQ(3u, object->references());
  held->Release();
  Owned out;
  ASSERT_EQ(S_OK, SafeArrayGetElement(variants, &fifth, &out.v));
  EXPECT_EQ("VT_BSTR 'in a variant'", describe(out.v));

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(S_OK, SafeArrayCopy(objects, &copy));
  // Releasing held brought the count down to 2; the copied array adds its own reference.
  EXPECT_EQ(3u, object->references());
  for (SAFEARRAY* array : {strings, objects, variants, copy}) EXPECT_EQ(S_OK, SafeArrayDestroy(array));
  EXPECT_EQ(1u, object->references());
  object->Release();
}

TEST_F(SafeArrayTest, CopyDuplicatesEveryString) {
  SAFEARRAY* const strings = SafeArrayCreateVector(VT_BSTR, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    // The empty string in the middle checks that it too is copied into a new allocation, not
    // shared or dropped.
    const BSTR element = SysAllocString(i == 1 ? u"" : u"x");
    SafeArrayPutElement(strings, &i, element);
    SysFreeString(element);
  }
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(S_OK, SafeArrayCopy(strings, &copy));
  const BSTR* const original = static_cast<const BSTR*>(strings->pvData);
  const BSTR* const copied = static_cast<const BSTR*>(copy->pvData);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(original[i], copied[i]);
    EXPECT_EQ(std::u16string(original[i]), copied[i]);
  }
  SafeArrayDestroy(strings);
  SafeArrayDestroy(copy);
}

TEST_F(SafeArrayTest, RefusesTypesAndShapesItCannotHold) {
  SAFEARRAYBOUND bound = {1, 0};
  EXPECT_EQ(nullptr, SafeArrayCreate(VT_EMPTY, 1, &bound));
  EXPECT_EQ(nullptr, SafeArrayCreate(VT_NULL, 1, &bound));
  EXPECT_EQ(nullptr, SafeArrayCreate(VT_I4, 0, &bound));
  EXPECT_EQ(nullptr, SafeArrayCreate(VT_I4, 1, nullptr));
  // 0x40000000 elements of 8 bytes come to 2^33 bytes.
  EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_R8, 0, 0x40000000)) << "more bytes than 32 bits count";
  SAFEARRAY* const empty = SafeArrayCreateVector(VT_I2, 0, 0);
  ASSERT_NE(nullptr, empty);
  LONG bound0;
  EXPECT_EQ(S_OK, SafeArrayGetUBound(empty, 1, &bound0));
  // An array without elements ends one below its lower bound: 0 + 0 - 1.
  EXPECT_EQ(-1, bound0);
  SafeArrayDestroy(empty);
}

}  // namespace
