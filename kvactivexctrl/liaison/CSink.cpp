// CSink.cpp - the link-event sink and its look-up of the bound control's event DISPIDs.
#include "kvactivexctrl/liaison/CSink.h"

#include "platform/com/typeinfo/classinfo.h"
#include "platform/com/typeinfo/typeinfo.h"

namespace {

// The type information of the default source interface of `classInfo`, or null.
ITypeInfo* defaultSourceInterface(ITypeInfo* classInfo) {
  TYPEATTR* attributes = nullptr;
  if (FAILED(classInfo->GetTypeAttr(&attributes)) || attributes == nullptr) return nullptr;
  // Copied out because the attributes may not be read after ReleaseTypeAttr.
  const UINT count = attributes->cImplTypes;
  classInfo->ReleaseTypeAttr(attributes);
  for (UINT i = 0; i < count; ++i) {
    INT flags = 0;
    if (FAILED(classInfo->GetImplTypeFlags(i, &flags))) continue;
    // Restricted is in the mask so that it must be clear: flags 3 (default and source) match,
    // while 1 (default only) and 7 (restricted as well) are skipped.
    if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FRESTRICTED)) !=
        (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
      continue;
    HREFTYPE ref = 0;
    ITypeInfo* events = nullptr;
    // The caller owns the returned reference; a failure here moves on to the next entry.
    if (SUCCEEDED(classInfo->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(classInfo->GetRefTypeInfo(ref, &events)))
      return events;
  }
  return nullptr;
}

bool idOfName(ITypeInfo* events, const char16_t* name, DISPID& id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  MEMBERID found = 0;
  if (FAILED(events->GetIDsOfNames(names, 1, &found))) return false;
  id = found;
  return true;
}

}  // namespace

bool CSink::lookUpLinkEvents(IDispatch* bound) {
  IProvideClassInfo* provider = nullptr;
  if (FAILED(bound->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider))) || !provider)
    return false;
  ITypeInfo* classInfo = nullptr;
  const HRESULT hr = provider->GetClassInfo(&classInfo);
  provider->Release();
  if (FAILED(hr) || classInfo == nullptr) return false;
  ITypeInfo* events = defaultSourceInterface(classInfo);
  classInfo->Release();
  // A class without a default source interface counts as success and leaves both DISPIDs as they
  // were.
  if (events == nullptr) return true;
  // Looked up into locals, so that finding only one of the two names changes neither member.
  DISPID up = linkUpId;
  DISPID down = linkDownId;
  const bool found = idOfName(events, u"LinkUp", up) && idOfName(events, u"LinkDown", down);
  events->Release();
  if (!found) return false;
  linkUpId = up;
  linkDownId = down;
  return true;
}

HRESULT CSink::QueryInterface(REFIID iid, void** object) {
  const IID* events = notify.eventInterfaceId();
  // The sink answers to IUnknown and the event interface's own identifier; a request for
  // IID_IDispatch is refused unless that is the identifier notify reports.
  if (iid != IID_IUnknown && (events == nullptr || iid != *events)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT CSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  // The arguments are ignored and other events still return S_OK, so the firing control sees no
  // failure; were both DISPIDs equal, linkUp would win.
  if (member == linkUpId)
    notify.linkUp();
  else if (member == linkDownId)
    notify.linkDown();
  return S_OK;
}
