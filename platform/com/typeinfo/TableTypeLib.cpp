// TableTypeLib.cpp - the library object and its type-information objects.
#include "platform/com/typeinfo/TableTypeLib.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/com/base/LayerObject.h"
#include "platform/com/typeinfo/TableTypeInfo.h"
#include "platform/kernel/module.h"

namespace kvcom {

namespace {

// Serves a type library table through ITypeLib, building all its type-information objects up
// front. Their order, interfaces and then classes, is the index that the lookups by number and by
// GUID share, so the constructor, GetTypeInfoType and GetTypeInfoOfGuid must change together.
// Objects handed out stay owned by `infos`; the caller's reference is counted on the library.
// createTableTypeLib passes in the module load, which the destructor gives back.
class TableTypeLib final : public LayerObject<ITypeLib> {
 public:
  TableTypeLib(const TypeLibEntry& table, HMODULE pin) : table(table), pin(pin) {
    // One counter runs through both loops: with 3 interfaces and 2 classes, the interfaces get 0
    // to 2 and the classes 3 and 4.
    UINT index = 0;
    for (const InterfaceEntry* entry : table.interfaces)
      infos.push_back(std::make_unique<TableTypeInfo>(*this, table, index++, entry, nullptr));
    for (const CoclassEntry* entry : table.coclasses)
      infos.push_back(std::make_unique<TableTypeInfo>(*this, table, index++, nullptr, entry));
  }
  ~TableTypeLib() override {
    // Members are destroyed after this body, so without the clear the type objects would still
    // refer to `table` after FreeLibrary may have unmapped it.
    infos.clear();
    if (pin != 0) FreeLibrary(pin);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return answer(iid, {IID_ITypeLib}, object);
  }

  UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return static_cast<UINT>(infos.size()); }

  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    if (index >= infos.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = infos[index].get();
    // The same count that the type object's Release lowers, so the caller's release balances it.
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (kind == nullptr) return E_INVALIDARG;
    if (index >= infos.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = index < table.interfaces.size() ? TKIND_DISPATCH : TKIND_COCLASS;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    UINT index = 0;
    for (const InterfaceEntry* entry : table.interfaces) {
      // GetTypeInfo sets *info and adds the reference, so none is added here.
      if (entry->iid == guid) return GetTypeInfo(index, info);
      ++index;
    }
    for (const CoclassEntry* entry : table.coclasses) {
      if (entry->clsid == guid) return GetTypeInfo(index, info);
      ++index;
    }
    *info = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** out) override {
    if (out == nullptr) return E_INVALIDARG;
    // Zeroed, so wLibFlags reads as 0; ReleaseTLibAttr frees the record.
    TLIBATTR* const attr = static_cast<TLIBATTR*>(std::calloc(1, sizeof(TLIBATTR)));
    if (attr == nullptr) return E_OUTOFMEMORY;
    attr->guid = table.libid;
    attr->lcid = table.lcid;
    attr->syskind = SYS_WIN32;
    attr->wMajorVerNum = table.major;
    attr->wMinorVerNum = table.minor;
    *out = attr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                                             BSTR* helpFile) override {
    if (index == -1) return copyDocumentation(table.name, table.help, name, docString, helpContext, helpFile);
    if (index < 0 || static_cast<size_t>(index) >= infos.size()) return TYPE_E_ELEMENTNOTFOUND;
    // MEMBERID_NIL selects the type's own name and help text.
    return infos[static_cast<size_t>(index)]->GetDocumentation(MEMBERID_NIL, name, docString, helpContext, helpFile);
  }

  HRESULT STDMETHODCALLTYPE IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
  void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override { std::free(attr); }

 private:
  // Referred to, not copied: the table must outlive this object, which `pin` ensures for one
  // inside a loadable module.
  const TypeLibEntry& table;
  const HMODULE pin;
  std::vector<std::unique_ptr<TableTypeInfo>> infos;
};

}  // namespace

HRESULT createTableTypeLib(const TypeLibEntry& table, HMODULE pin, ITypeLib** lib) {
  if (lib == nullptr) {
    // The load is given up on failure too, so a caller must not free `pin` after this call,
    // whatever it returns.
    if (pin != 0) FreeLibrary(pin);
    return E_POINTER;
  }
  *lib = new TableTypeLib(table, pin);
  return S_OK;
}

}  // namespace kvcom
