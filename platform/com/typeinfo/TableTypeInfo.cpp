// TableTypeInfo.cpp - type attributes, function descriptions, names and documentation from the
// member tables.
#include "platform/com/typeinfo/TableTypeInfo.h"

#include <algorithm>
#include <cstdlib>

#include "platform/com/typeinfo/TableDispatch.h"

namespace kvcom {

namespace {

// The dispatch form of one member: its record, its parameters, and the type records that
// VT_PTR and VT_SAFEARRAY descriptions point at, in one block freed by ReleaseFuncDesc.
struct FuncLayout {
  size_t params;
  // Spare type records, used only by types that carry VT_BYREF or VT_ARRAY.
  size_t spares;
  size_t size() const { return sizeof(FUNCDESC) + params * sizeof(ELEMDESC) + spares * sizeof(TYPEDESC); }
};

// Unwraps a VARIANT type code from the outside in, taking one spare record for each wrapper.
// VT_BYREF | VT_ARRAY | VT_BSTR becomes VT_PTR, then VT_SAFEARRAY, then VT_BSTR and uses two
// spares; a plain VT_I4 uses none. `spare` is a reference, so successive calls carry on where the
// last one stopped.
void describeType(VARTYPE vt, ELEMDESC& elem, TYPEDESC*& spare) {
  TYPEDESC* desc = &elem.tdesc;
  if ((vt & VT_BYREF) != 0) {
    desc->vt = VT_PTR;
    desc->lptdesc = spare++;
    desc = desc->lptdesc;
  }
  if ((vt & VT_ARRAY) != 0) {
    desc->vt = VT_SAFEARRAY;
    desc->lptdesc = spare++;
    desc = desc->lptdesc;
  }
  // The mask drops the VT_BYREF and VT_ARRAY bits, which the records above now express.
  desc->vt = vt & VT_TYPEMASK;
}

FUNCDESC* describeMember(const MemberEntry& member) {
  // Two spares for each parameter and two for the result is the most describeType can take: a
  // member with 2 parameters reserves 2 * (2 + 1) = 6.
  const FuncLayout layout{member.params.size(), 2 * (member.params.size() + 1)};
  // Zeroed memory matters: the fields not set below, such as lprgscode, cParamsOpt and oVft, must
  // read as null or 0.
  BYTE* const block = static_cast<BYTE*>(std::calloc(1, layout.size()));
  if (block == nullptr) return nullptr;
  FUNCDESC* const desc = reinterpret_cast<FUNCDESC*>(block);
  ELEMDESC* const params = reinterpret_cast<ELEMDESC*>(block + sizeof(FUNCDESC));
  // The spares follow the parameter array directly. No padding is needed, since all three record
  // types hold pointers and so have sizes that are multiples of the pointer alignment.
  TYPEDESC* spare = reinterpret_cast<TYPEDESC*>(block + sizeof(FUNCDESC) + layout.params * sizeof(ELEMDESC));
  desc->memid = member.dispid;
  // Without parameters `params` would point at the spares, so the caller gets null instead.
  desc->lprgelemdescParam = layout.params == 0 ? nullptr : params;
  desc->funckind = FUNC_DISPATCH;
  // The cast holds because MemberKind takes its values from the INVOKE_ constants.
  desc->invkind = static_cast<INVOKEKIND>(member.kind);
  desc->callconv = CC_STDCALL;
  desc->cParams = static_cast<SHORT>(layout.params);
  for (size_t i = 0; i < layout.params; ++i) {
    const VARTYPE vt = member.params[i].type;
    describeType(vt, params[i], spare);
    // Each parameter is an input; a VT_BYREF one is also an output, since the member can write to
    // the caller's storage.
    params[i].paramdesc.wParamFlags = PARAMFLAG_FIN | ((vt & VT_BYREF) != 0 ? PARAMFLAG_FOUT : PARAMFLAG_NONE);
  }
  // The result is described here and not as a trailing PARAMFLAG_FRETVAL parameter, so cParams
  // counts only the table's parameters.
  describeType(member.result, desc->elemdescFunc, spare);
  return desc;
}

WORD flagsOf(InterfaceKind kind) {
  return kind == InterfaceKind::Dual ? TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE
                                     : TYPEFLAG_FDISPATCHABLE;
}

// A null `text` gives a null BSTR and S_OK, so a null result means lack of memory only when there
// was text to copy.
HRESULT copyText(const OLECHAR* text, BSTR* out) {
  if (out == nullptr) return S_OK;
  *out = SysAllocString(text);
  return text != nullptr && *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

HRESULT copyDocumentation(const OLECHAR* nameText, const OLECHAR* helpText, BSTR* name, BSTR* docString,
                          DWORD* helpContext, BSTR* helpFile) {
  // The tables hold neither a help context nor a help file, so these two outputs get fixed empty
  // values.
  if (helpContext != nullptr) *helpContext = 0;
  if (helpFile != nullptr) *helpFile = nullptr;
  const HRESULT hr = copyText(nameText, name);
  return FAILED(hr) ? hr : copyText(helpText, docString);
}

// Takes no reference on `lib`: the library owns this object, and a counted reference back would
// keep both alive for ever.
TableTypeInfo::TableTypeInfo(ITypeLib& lib, const TypeLibEntry& table, UINT index, const InterfaceEntry* interfaceEntry,
                             const CoclassEntry* coclass)
    : lib(lib), table(table), index(index), interfaceEntry(interfaceEntry), coclass(coclass) {}

// For a class, event (source) interfaces are passed over, the first other one is kept as a
// fallback, and one marked default replaces it and ends the search. With a default source, then A
// with flags 0, then B marked default, the answer is B; if B were unmarked it would be A. The
// result is null when a class lists only source interfaces, so callers must check it.
const InterfaceEntry* TableTypeInfo::namedInterface() const {
  if (interfaceEntry != nullptr) return interfaceEntry;
  const ImplementedEntry* chosen = nullptr;
  for (const ImplementedEntry& implemented : coclass->interfaces) {
    if ((implemented.flags & IMPLTYPEFLAG_FSOURCE) != 0) continue;
    if (chosen == nullptr || (implemented.flags & IMPLTYPEFLAG_FDEFAULT) != 0) chosen = &implemented;
    if ((implemented.flags & IMPLTYPEFLAG_FDEFAULT) != 0) break;
  }
  return chosen != nullptr ? chosen->type : nullptr;
}

HRESULT TableTypeInfo::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_ITypeInfo) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<ITypeInfo*>(this);
  // Counts on the library, which is what keeps this object alive.
  AddRef();
  return S_OK;
}

HRESULT TableTypeInfo::GetTypeAttr(TYPEATTR** out) {
  if (out == nullptr) return E_INVALIDARG;
  TYPEATTR* const attr = static_cast<TYPEATTR*>(std::calloc(1, sizeof(TYPEATTR)));
  if (attr == nullptr) return E_OUTOFMEMORY;
  attr->lcid = table.lcid;
  attr->memidConstructor = MEMBERID_NIL;
  attr->memidDestructor = MEMBERID_NIL;
  attr->cbSizeInstance = sizeof(void*);
  attr->cbAlignment = alignof(void*);
  attr->wMajorVerNum = table.major;
  attr->wMinorVerNum = table.minor;
  attr->tdescAlias.vt = VT_EMPTY;
  if (interfaceEntry != nullptr) {
    attr->guid = interfaceEntry->iid;
    attr->typekind = TKIND_DISPATCH;
    // Counts table entries, not DISPIDs: a property with a get and a put accessor adds two.
    attr->cFuncs = static_cast<WORD>(interfaceEntry->members.size());
    // Three IUnknown and four IDispatch methods, which makes 56 bytes with 8-byte pointers. A dual
    // interface reports the same size, without its own slots.
    attr->cbSizeVft = 7 * sizeof(void*);  // the IDispatch slots
    attr->wTypeFlags = flagsOf(interfaceEntry->kind);
  } else {
    attr->guid = coclass->clsid;
    attr->typekind = TKIND_COCLASS;
    // Event interfaces are included. cFuncs stays 0 for a class, in line with GetFuncDesc, which
    // finds no member there.
    attr->cImplTypes = static_cast<WORD>(coclass->interfaces.size());
    attr->wTypeFlags = coclass->typeFlags;
  }
  *out = attr;
  return S_OK;
}

HRESULT TableTypeInfo::GetTypeComp(ITypeComp**) { return E_NOTIMPL; }

HRESULT TableTypeInfo::GetFuncDesc(UINT member, FUNCDESC** out) {
  if (out == nullptr) return E_INVALIDARG;
  // `member` is a position in the table, not a DISPID, so accessors that share a DISPID can each
  // be described.
  if (interfaceEntry == nullptr || member >= interfaceEntry->members.size()) return TYPE_E_ELEMENTNOTFOUND;
  *out = describeMember(interfaceEntry->members[member]);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// GetTypeAttr leaves cVars at 0, so no index is valid.
HRESULT TableTypeInfo::GetVarDesc(UINT, VARDESC**) { return TYPE_E_ELEMENTNOTFOUND; }

HRESULT TableTypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT capacity, UINT* count) {
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  *count = 0;
  const InterfaceEntry* const named = namedInterface();
  const MemberEntry* const member = named == nullptr ? nullptr : findMember(*named, memid);
  if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  // The 1 is the member's own name. A member with 2 parameters has 3 names; with a capacity of 2
  // the caller gets the member's name and the first parameter's.
  const UINT total = std::min<UINT>(capacity, static_cast<UINT>(member->params.size() + 1));
  for (UINT i = 0; i < total; ++i) {
    names[i] = SysAllocString(i == 0 ? member->name : member->params[i - 1].name);
    if (names[i] == nullptr) {
      // On failure the names made so far are freed here and *count is still 0, so the caller has
      // nothing to free.
      for (UINT k = 0; k < i; ++k) SysFreeString(names[k]);
      return E_OUTOFMEMORY;
    }
  }
  *count = total;
  return S_OK;
}

HRESULT TableTypeInfo::GetRefTypeOfImplType(UINT implemented, HREFTYPE* ref) {
  if (ref == nullptr) return E_INVALIDARG;
  if (coclass == nullptr || implemented >= coclass->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
  const auto& interfaces = table.interfaces;
  // Compares entry addresses, not IIDs: the class must point at the very entry that the library
  // lists.
  const auto found = std::find(interfaces.begin(), interfaces.end(), coclass->interfaces[implemented].type);
  if (found == interfaces.end()) return TYPE_E_ELEMENTNOTFOUND;
  *ref = static_cast<HREFTYPE>(found - interfaces.begin());  // its index in the library
  return S_OK;
}

HRESULT TableTypeInfo::GetImplTypeFlags(UINT implemented, INT* flags) {
  if (flags == nullptr) return E_INVALIDARG;
  if (coclass == nullptr || implemented >= coclass->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
  *flags = coclass->interfaces[implemented].flags;
  return S_OK;
}

HRESULT TableTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  const InterfaceEntry* const named = namedInterface();
  // A class with only event interfaces offers no names, so every lookup fails as an unknown name.
  if (named == nullptr) return DISP_E_UNKNOWNNAME;
  return tableGetIDsOfNames(*named, IID_NULL, names, count, ids);
}

HRESULT TableTypeInfo::Invoke(void* instance, MEMBERID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr) {
  // Looks at interfaceEntry and not namedInterface(): a class lends out its default interface's
  // names but not its calls.
  if (interfaceEntry == nullptr) return E_NOTIMPL;
  if (instance == nullptr) return E_INVALIDARG;
  // `instance` is untyped and goes on as it is, so it must already point at the described
  // interface, not at another interface of the same object.
  return tableInvoke(*interfaceEntry, instance, member, IID_NULL, flags, params, result, excepInfo, argErr);
}

HRESULT TableTypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                                        BSTR* helpFile) {
  // MEMBERID_NIL asks about the type itself, so a class answers with its own name here, but with
  // its default interface's members below.
  if (memid == MEMBERID_NIL) {
    return interfaceEntry != nullptr
               ? copyDocumentation(interfaceEntry->name, interfaceEntry->help, name, docString, helpContext, helpFile)
               : copyDocumentation(coclass->name, coclass->help, name, docString, helpContext, helpFile);
  }
  const InterfaceEntry* const named = namedInterface();
  const MemberEntry* const member = named == nullptr ? nullptr : findMember(*named, memid);
  if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  return copyDocumentation(member->name, member->help, name, docString, helpContext, helpFile);
}

HRESULT TableTypeInfo::GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) { return E_NOTIMPL; }

HRESULT TableTypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  // References name interfaces only. They come first in the library's index order, so a reference
  // doubles as a library index, and a class's index is refused.
  if (ref >= table.interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
  return lib.GetTypeInfo(ref, info);
}

HRESULT TableTypeInfo::AddressOfMember(MEMBERID, INVOKEKIND, void**) { return E_NOTIMPL; }
HRESULT TableTypeInfo::CreateInstance(IUnknown*, REFIID, void**) { return E_NOTIMPL; }
HRESULT TableTypeInfo::GetMops(MEMBERID, BSTR*) { return E_NOTIMPL; }

HRESULT TableTypeInfo::GetContainingTypeLib(ITypeLib** containing, UINT* position) {
  if (containing == nullptr) return E_INVALIDARG;
  // This reference belongs to the caller, who must release it.
  lib.AddRef();
  *containing = &lib;
  if (position != nullptr) *position = index;
  return S_OK;
}

void TableTypeInfo::ReleaseTypeAttr(TYPEATTR* attr) { std::free(attr); }
// One free is enough: the parameter array and the spare type records lie inside the same block and
// must not be freed on their own.
void TableTypeInfo::ReleaseFuncDesc(FUNCDESC* desc) { std::free(desc); }
// Nothing to free, as GetVarDesc hands out no record.
void TableTypeInfo::ReleaseVarDesc(VARDESC*) {}

}  // namespace kvcom
