// HostedControl.cpp - creating a control by programmatic identifier and listening to its events.
#include "tools/kvhost/HostedControl.h"

#include "platform/com/base/Utf8.h"
#include "platform/com/runtime/activation.h"
#include "platform/com/typeinfo/classinfo.h"
#include "tools/kvhost/TypeListing.h"

namespace {

// Builds a hosted control in stages: create the object, find its type information, advise the
// event sink, site it, then hook the site's window. The HostedControl owns one reference to each
// interface it stores, and its destructor copes with a build that stopped early, so a siting
// failure needs no cleanup of its own. Type information and events are optional; their absence
// leaves null pointers that the listing methods test.
constexpr INT kEventFlags = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
// An implemented type flagged default, source and default-vtable still equals kEventFlags after
// masking, while a restricted one does not.
constexpr INT kFlagMask = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FRESTRICTED;

// The type information of the implemented interface of `classInfo` whose flags under kFlagMask
// are `flags`, or null.
ITypeInfo* implementedType(ITypeInfo* classInfo, INT flags) {
  TYPEATTR* attr = nullptr;
  if (FAILED(classInfo->GetTypeAttr(&attr))) return nullptr;
  // Copied out because attr may not be read once it is released.
  const WORD count = attr->cImplTypes;
  classInfo->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < count; ++i) {
    INT implFlags = 0;
    HREFTYPE ref = 0;
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(classInfo->GetImplTypeFlags(i, &implFlags)) && (implFlags & kFlagMask) == flags &&
        SUCCEEDED(classInfo->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(classInfo->GetRefTypeInfo(ref, &info)))
      return info;
  }
  return nullptr;
}

}  // namespace

HRESULT HostedControl::create(const std::string& name, const std::string& progId, IPropertyBag* bag, HostOutput& output,
                              std::unique_ptr<HostedControl>& control, std::string& error) {
  const std::u16string wideProgId = kvcom::fromUtf8(progId);
  CLSID clsid = CLSID_NULL;
  HRESULT hr = CLSIDFromProgID(wideProgId.c_str(), &clsid);
  if (FAILED(hr)) {
    error = "no class registered for " + progId;
    return hr;
  }
  void* object = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object);
  if (FAILED(hr)) {
    error = "cannot create " + progId;
    return hr;
  }
  // From here the object's reference belongs to created, so an early return releases it.
  std::unique_ptr<HostedControl> created(new HostedControl(static_cast<IDispatch*>(object), clsid, progId));
  created->findTypes();
  // Advised before siting, so that events fired while the control loads reach the sink.
  created->adviseSink(name, output);
  const std::u16string title = kvcom::fromUtf8(name + " " + progId);
  hr = created->sited.site(created->object, bag, ContainerSite::kDefaultWidth, ContainerSite::kDefaultHeight,
                           title.c_str());
  if (FAILED(hr)) {
    error = "cannot site " + progId;
    return hr;
  }
  created->window = std::make_unique<HostWindow>(created->sited.site()->containerWindow());
  control = std::move(created);
  return S_OK;
}

HostedControl::HostedControl(IDispatch* object, const CLSID& clsid, std::string progId)
    : object(object), clsid(clsid), programId(std::move(progId)) {}

HostedControl::~HostedControl() {
  // Puts the window's own procedure back before the site that provides the window is released.
  window.reset();
  // The sink is still advised here, so events fired during the release can reach it.
  sited.release();
  if (point != nullptr) {
    point->Unadvise(cookie);
    point->Release();
  }
  if (sink != nullptr) sink->Release();
  if (eventInfo != nullptr) eventInfo->Release();
  if (interfaceInfo != nullptr) interfaceInfo->Release();
  object->Release();
}

void HostedControl::findTypes() {
  IProvideClassInfo* provider = nullptr;
  ITypeInfo* classInfo = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider)))) {
    if (FAILED(provider->GetClassInfo(&classInfo))) classInfo = nullptr;
    provider->Release();
  }
  if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &interfaceInfo))) interfaceInfo = nullptr;
  if (classInfo == nullptr) return;
  // Fallback for an object whose GetTypeInfo fails but whose class information names a default
  // interface.
  if (interfaceInfo == nullptr) interfaceInfo = implementedType(classInfo, IMPLTYPEFLAG_FDEFAULT);
  eventInfo = implementedType(classInfo, kEventFlags);
  classInfo->Release();
  TYPEATTR* attr = nullptr;
  if (eventInfo != nullptr && SUCCEEDED(eventInfo->GetTypeAttr(&attr))) {
    eventIid = attr->guid;
    eventInfo->ReleaseTypeAttr(attr);
  }
}

void HostedControl::adviseSink(const std::string& name, HostOutput& output) {
  if (eventInfo == nullptr) return;
  IConnectionPointContainer* container = nullptr;
  if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) return;
  const HRESULT found = container->FindConnectionPoint(eventIid, &point);
  container->Release();
  if (FAILED(found)) {
    point = nullptr;
    return;
  }
  sink = new HostEventSink(name, eventIid, eventInfo, output);
  // On failure both pointers go back to null, so point and sink are either both set or both null
  // and the destructor unadvises only a connection that was made.
  if (FAILED(point->Advise(static_cast<IDispatch*>(sink), &cookie))) {
    point->Release();
    point = nullptr;
    sink->Release();
    sink = nullptr;
  }
}

void HostedControl::listMembers(HostOutput& output) const {
  if (interfaceInfo != nullptr) listFunctions(interfaceInfo, "", output);
  if (eventInfo != nullptr) listFunctions(eventInfo, "event", output);
}

std::vector<VARTYPE> HostedControl::parameterTypes(const std::string& member) const {
  // The leading :: picks the free function, which the member of the same name would otherwise
  // hide.
  return interfaceInfo != nullptr ? ::parameterTypes(interfaceInfo, member) : std::vector<VARTYPE>();
}
