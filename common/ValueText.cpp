// ValueText.cpp - a value's text through a converted copy.
#include "common/ValueText.h"

#include "platform/com/automation/varconv.h"

std::u16string valueText(const VARIANT& value) {
  VARIANT copy;
  VariantInit(&copy);
  std::u16string text;
  // The length comes from the BSTR's own prefix, so embedded nulls are kept; a null BSTR has
  // length 0 and gives empty text.
  if (SUCCEEDED(VariantCopy(&copy, &value)) && SUCCEEDED(VariantChangeType(&copy, &copy, 0, VT_BSTR)))
    text.assign(copy.bstrVal == nullptr ? u"" : copy.bstrVal, SysStringLen(copy.bstrVal));
  VariantClear(&copy);
  return text;
}
