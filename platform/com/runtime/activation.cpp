// activation.cpp - class objects and objects by class identifier, and programmatic identifiers.
#include "platform/com/runtime/activation.h"

#include <cstring>
#include <optional>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/base/taskmem.h"
#include "platform/com/runtime/BuiltInClasses.h"
#include "platform/com/runtime/ServerTable.h"
#include "platform/com/runtime/apartment_internal.h"

// Turns a class identifier into a class object or a new instance, and translates between class and
// programmatic identifiers through the registry. CoCreateInstance builds on CoGetClassObject,
// which tries the built-in factories before it reads a server path and passes it to the server
// table. Those two need a thread that has entered an apartment; the identifier lookups make no
// such check.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* serverInfo, REFIID iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  if (serverInfo != nullptr) return E_INVALIDARG;
  if (kvcom::currentApartment() == kvcom::ApartmentKind::None) return CO_E_NOTINITIALIZED;
  // This precedes the built-in lookup, so CLSCTX_LOCAL_SERVER alone (0x4 & 0x1 is 0) fails for
  // built-in classes too, while CLSCTX_ALL passes.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // A built-in class shadows any registration of the same identifier.
  if (IClassFactory* const factory = kvcom::builtInClassFactory(clsid)) return factory->QueryInterface(iid, object);
  const std::optional<std::u16string> path =
      kvcom::readRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\" + kvcom::guidText(clsid) + u"\\InprocServer32");
  // An empty path counts as no registration, so it never reaches LoadLibraryA.
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  return kvcom::serverClassObject(kvcom::toUtf8(*path), clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  void* classObject = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, &classObject);
  if (FAILED(hr)) return hr;
  IClassFactory* const factory = static_cast<IClassFactory*>(classObject);
  hr = factory->CreateInstance(outer, iid, object);
  // The factory served this one call; its reference goes back whether or not CreateInstance
  // succeeded.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() { kvcom::freeUnusedServers(); }

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::optional<std::u16string> text =
      kvcom::readRegistryText(HKEY_CLASSES_ROOT, std::u16string(progId) + u"\\CLSID");
  return text ? CLSIDFromString(text->c_str(), clsid) : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  const std::optional<std::u16string> text =
      kvcom::readRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\" + kvcom::guidText(clsid) + u"\\ProgID");
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  // The extra unit is the terminator, which c_str() supplies to the copy: a 3-unit identifier
  // takes (3 + 1) * 2 = 8 bytes.
  const size_t bytes = (text->size() + 1) * sizeof(OLECHAR);
  *progId = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (*progId == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*progId, text->c_str(), bytes);
  return S_OK;
}
