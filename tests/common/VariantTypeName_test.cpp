/*
 * Checks that variantTypeName matches the whole type code: VT_I4 gives its name, but VT_I4
 * combined with VT_BYREF, VT_ARRAY or 0x1000 gives "Unknown", as do plain codes such as VT_EMPTY
 * and VT_DISPATCH.
 */
#include "common/VariantTypeName.h"

#include <gtest/gtest.h>

#include <string>

TEST(VariantTypeName, NamesTheWholeTypeCode) {
  const struct {
    VARTYPE code;
    const char* name;
  } cases[] = {
      {VT_I2, "VT_I2"},
      {VT_I4, "VT_I4"},
      {VT_BOOL, "VT_BOOL"},
      {VT_BSTR, "VT_BSTR"},
      {VT_VARIANT, "VT_VARIANT"},
      {VT_UNKNOWN, "VT_UNKNOWN"},
      {VT_CLSID, "VT_CLSID"},
      {4095, "VT_BSTR_BLOB"},
      {VT_EMPTY, "Unknown"},
      {VT_NULL, "Unknown"},
      {VT_DISPATCH, "Unknown"},
      {VT_ERROR, "Unknown"},
      {VT_USERDEFINED, "Unknown"},
      {32, "Unknown"},
      {VT_BYREF | VT_I4, "Unknown"},
      {VT_ARRAY | VT_I4, "Unknown"},
      {0x1000 | VT_I4, "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(std::string(c.name), variantTypeName(c.code));
  }
}
