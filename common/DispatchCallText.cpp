// DispatchCallText.cpp - member and argument texts from the type information's names.
#include "common/DispatchCallText.h"

#include <string>

#include "common/ValueText.h"
#include "common/VariantTypeName.h"

namespace {

// Builds both texts by appending, with names from the type information where it supplies them:
// slot 0 is the member and slot k its k-th parameter. The name count decides how each argument is
// printed and how many strings are freed at the end.
constexpr UINT kNameSlots = 20;

std::u16string asciiText(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

void dispatchCallText(DISPID dispIdMember, const DISPPARAMS* pDispParams, std::u16string& argumentText,
                      std::u16string& memberText, ITypeInfo* typeInfo) {
  BSTR names[kNameSlots] = {};
  UINT nameCount = 0;
  if (typeInfo == nullptr || FAILED(typeInfo->GetNames(dispIdMember, names, kNameSlots, &nameCount))) {
    // Zero makes every argument print without a name and leaves the freeing loop nothing to do.
    nameCount = 0;
    memberText += u"DISPID = " + asciiText(std::to_string(dispIdMember));
  }
  if (nameCount >= 1) memberText += names[0] == nullptr ? u"" : names[0];

  const UINT argumentCount = pDispParams == nullptr || pDispParams->rgvarg == nullptr ? 0 : pDispParams->cArgs;
  for (UINT k = 1; k <= argumentCount; ++k) {
    // With three arguments, k = 1 reads rgvarg[2], the first one declared.
    const VARIANT& argument = pDispParams->rgvarg[argumentCount - k];
    // The count includes the member's own name, so a count of 2 names only the argument at k = 1.
    if (k < nameCount) {
      argumentText += names[k] == nullptr ? u"" : names[k];
      argumentText += u" = '";
    } else {
      argumentText += u"'";
    }
    argumentText += valueText(argument);
    argumentText += u"' (";
    argumentText += asciiText(variantTypeName(argument.vt));
    argumentText += k == argumentCount ? u")" : u"), ";
  }
  for (UINT i = 0; i < nameCount && i < kNameSlots; ++i) SysFreeString(names[i]);
}
