// BuiltInClasses.cpp - the table of built-in classes and their class objects.
#include "platform/com/runtime/BuiltInClasses.h"

#include "platform/com/base/StaticUnknown.h"
#include "platform/com/runtime/GlobalInterfaceTable.h"
#include "platform/com/runtime/MemoryStream.h"
#include "platform/com/runtime/ShellLink.h"
#include "platform/com/runtime/git.h"
#include "platform/com/runtime/shlobj.h"
#include "platform/com/runtime/stream.h"

namespace kvcom {

namespace {

using CreateFunction = HRESULT (*)(REFIID iid, void** object);

// Class object that wraps one plain create function, so a built-in class needs no factory type of
// its own. CreateInstance clears the output first, refuses aggregation, and otherwise leaves the
// interface check to the create function. LockServer has nothing to count because the instances
// are static.
class BuiltInFactory final : public StaticUnknown<IClassFactory, IID_IClassFactory> {
 public:
  constexpr explicit BuiltInFactory(CreateFunction create) : create(create) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return outer != nullptr ? CLASS_E_NOAGGREGATION : create(iid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  const CreateFunction create;
};

// constinit has the factories built at compile time, so they are ready even for code that runs
// during static initialization.
constinit BuiltInFactory memoryStreamFactory(createMemoryStream);
constinit BuiltInFactory globalInterfaceTableFactory(createGlobalInterfaceTable);
constinit BuiltInFactory shellLinkFactory(createShellLink);

const struct {
  CLSID clsid;
  IClassFactory* factory;
} kBuiltInClasses[] = {
    {CLSID_KvMemoryStream, &memoryStreamFactory},
    {CLSID_StdGlobalInterfaceTable, &globalInterfaceTableFactory},
    {CLSID_ShellLink, &shellLinkFactory},
};

}  // namespace

// Searches the table in order and returns the entry's factory without adding a reference; null
// means that the class is not built in.
IClassFactory* builtInClassFactory(REFCLSID clsid) {
  for (const auto& entry : kBuiltInClasses)
    if (entry.clsid == clsid) return entry.factory;
  return nullptr;
}

}  // namespace kvcom
