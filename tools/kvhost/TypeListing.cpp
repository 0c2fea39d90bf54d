// TypeListing.cpp - member lines from FUNCDESC records and their names.
#include "tools/kvhost/TypeListing.h"

#include "common/VariantTypeName.h"
#include "platform/com/base/Utf8.h"

namespace {

// Prints the members of a type description and looks up the parameter types of one method. Both
// walks read the function count from the type attributes, then fetch one FUNCDESC at a time and
// hand it back before the next. Records that cannot be fetched are skipped. typeText spells the
// types for the listing, while parameterTypes returns raw VARTYPE codes.
constexpr UINT kNameSlots = 20;

// The result may point into eventKind, so it is valid only as long as that string.
const char* kindText(INVOKEKIND kind, const std::string& eventKind) {
  switch (kind) {
    case INVOKE_PROPERTYGET: return "get";
    case INVOKE_PROPERTYPUT: return "put";
    case INVOKE_PROPERTYPUTREF: return "putref";
    default: return eventKind.empty() ? "method" : eventKind.c_str();
  }
}

std::string nameText(BSTR name) { return name == nullptr ? std::string() : kvcom::toUtf8(name); }

}  // namespace

std::string typeText(const TYPEDESC& type) {
  // Nested descriptions unwind from the inside: a pointer to an array of VT_BSTR reads "VT_BSTR[]
  // *".
  if (type.vt == VT_PTR && type.lptdesc != nullptr) return typeText(*type.lptdesc) + " *";
  if (type.vt == VT_SAFEARRAY && type.lptdesc != nullptr) return typeText(*type.lptdesc) + "[]";
  return variantTypeName(type.vt);
}

void listFunctions(ITypeInfo* info, const std::string& eventKind, HostOutput& output) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return;
  // Copied out because attr is invalid once it is released.
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc))) continue;
    BSTR names[kNameSlots] = {};
    UINT nameCount = 0;
    // Without names the line shows the DISPID instead, and the parameters show their types alone.
    if (FAILED(info->GetNames(desc->memid, names, kNameSlots, &nameCount))) nameCount = 0;
    std::string line = "  " + std::string(kindText(desc->invkind, eventKind)) + " " +
                       (nameCount > 0 ? nameText(names[0]) : "DISPID = " + std::to_string(desc->memid));
    // A property get without parameters is listed without parentheses; other members get them even
    // when empty.
    if (desc->invkind != INVOKE_PROPERTYGET || desc->cParams > 0) {
      line += "(";
      for (SHORT p = 0; p < desc->cParams; ++p) {
        if (p > 0) line += ", ";
        line += typeText(desc->lprgelemdescParam[p].tdesc);
        // names[0] is the member itself, so parameter p has its name at p + 1. Parameters beyond
        // the returned names print only their type.
        const UINT nameIndex = static_cast<UINT>(p) + 1;
        if (nameIndex < nameCount) line += " " + nameText(names[nameIndex]);
      }
      line += ")";
    }
    if (desc->elemdescFunc.tdesc.vt != VT_VOID) line += " : " + typeText(desc->elemdescFunc.tdesc);
    output.line(line);
    for (UINT n = 0; n < nameCount; ++n) SysFreeString(names[n]);
    info->ReleaseFuncDesc(desc);
  }
}

std::vector<VARTYPE> parameterTypes(ITypeInfo* info, const std::string& member) {
  // A writable copy, since GetIDsOfNames takes non-const strings; names points into it.
  std::u16string name = kvcom::fromUtf8(member);
  LPOLESTR names[] = {name.data()};
  MEMBERID id = MEMBERID_NIL;
  TYPEATTR* attr = nullptr;
  std::vector<VARTYPE> types;
  if (FAILED(info->GetIDsOfNames(names, 1, &id)) || FAILED(info->GetTypeAttr(&attr))) return types;
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  // The walk ends at the first matching method that has parameters.
  for (UINT i = 0; i < count && types.empty(); ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc))) continue;
    if (desc->memid == id && desc->invkind == INVOKE_FUNC) {
      for (SHORT p = 0; p < desc->cParams; ++p) {
        const TYPEDESC& type = desc->lprgelemdescParam[p].tdesc;
        const bool reference = type.vt == VT_PTR && type.lptdesc != nullptr;
        // Only one pointer level is folded in: a pointer to VT_BSTR (8) becomes VT_BYREF |
        // VT_BSTR, 0x4008.
        types.push_back(reference ? static_cast<VARTYPE>(VT_BYREF | type.lptdesc->vt) : type.vt);
      }
    }
    info->ReleaseFuncDesc(desc);
  }
  return types;
}
