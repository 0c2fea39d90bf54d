// VariantTypeName.cpp - the table of printable type-code names.
#include "common/VariantTypeName.h"

namespace {

const struct {
  VARTYPE code;
  const char* name;
} kTypeNames[] = {
    {2, "VT_I2"},       {3, "VT_I4"},       {4, "VT_R4"},           {5, "VT_R8"},        {6, "VT_CY"},
    {7, "VT_DATE"},     {8, "VT_BSTR"},     {11, "VT_BOOL"},        {12, "VT_VARIANT"},  {13, "VT_UNKNOWN"},
    {14, "VT_DECIMAL"}, {16, "VT_I1"},      {17, "VT_UI1"},         {18, "VT_UI2"},      {19, "VT_UI4"},
    {20, "VT_I8"},      {21, "VT_UI8"},     {22, "VT_INT"},         {23, "VT_UINT"},     {24, "VT_VOID"},
    {25, "VT_HRESULT"}, {26, "VT_PTR"},     {27, "VT_SAFEARRAY"},   {28, "VT_CARRAY"},   {30, "VT_LPSTR"},
    {31, "VT_LPWSTR"},  {37, "VT_INT_PTR"}, {38, "VT_UINT_PTR"},    {64, "VT_FILETIME"}, {65, "VT_BLOB"},
    {71, "VT_CF"},      {72, "VT_CLSID"},   {4095, "VT_BSTR_BLOB"},
};

}  // namespace

// A linear scan for an exact match: 8 gives "VT_BSTR", but 8 combined with VT_BYREF is 0x4008,
// equals no entry and falls through to "Unknown". The result points at a string literal, so the
// caller must not free it and needs no null check.
const char* variantTypeName(VARTYPE typeCode) {
  for (const auto& entry : kTypeNames)
    if (entry.code == typeCode) return entry.name;
  return "Unknown";
}
