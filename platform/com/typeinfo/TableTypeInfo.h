// TableTypeInfo.h - the ITypeInfo of one interface or one class of a table library.
//
// A class's names (GetNames, GetIDsOfNames, GetDocumentation of a member) are those of its
// default interface, so that a caller holding only the class information (IProvideClassInfo)
// still finds member names; Invoke on a class gives E_NOTIMPL. The object's references are its
// library's (TableTypeLib.h).
#pragma once

#include "platform/com/typeinfo/TypeTable.h"

namespace kvcom {

class TableTypeInfo final : public ITypeInfo {
 public:
  // Exactly one of `interfaceEntry` and `coclass` is given; `lib` owns this object.
  TableTypeInfo(ITypeLib& lib, const TypeLibEntry& table, UINT index, const InterfaceEntry* interfaceEntry,
                const CoclassEntry* coclass);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return lib.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return lib.Release(); }

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override;
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override;
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) override;
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) override;
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID member, BSTR* names, UINT capacity, UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(void* instance, MEMBERID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excepInfo, UINT* argErr) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, DWORD* helpContext,
                                             BSTR* helpFile) override;
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID member, INVOKEKIND kind, BSTR* dll, BSTR* name,
                                        WORD* ordinal) override;
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID member, INVOKEKIND kind, void** address) override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID member, BSTR* mops) override;
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** containing, UINT* index) override;
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override;
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override;
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) override;

 private:
  // The interface whose members this type names: itself, or a class's default interface.
  const InterfaceEntry* namedInterface() const;

  ITypeLib& lib;
  const TypeLibEntry& table;
  const UINT index;
  const InterfaceEntry* const interfaceEntry;
  const CoclassEntry* const coclass;
};

// Sets each non-null output: a new BSTR of `text` (null for null text).
HRESULT copyDocumentation(const OLECHAR* nameText, const OLECHAR* helpText, BSTR* name, BSTR* docString,
                          DWORD* helpContext, BSTR* helpFile);

}  // namespace kvcom
