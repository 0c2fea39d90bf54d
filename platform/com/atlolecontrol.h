// atlolecontrol.h - the bases a container drives a control through: IOleControlImpl (frozen
// events), IQuickActivateImpl, IDataObjectImpl and ISpecifyPropertyPagesImpl.
//
// Each is a base of a control class T that derives from CComControl<T> (atlctl.h). The data
// object renders no format and takes no data advice.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include <vector>

#include "platform/com/atlctl.h"
#include "platform/com/atlpropmap.h"
#include "platform/com/base/taskmem.h"
#include "platform/com/typeinfo/classinfo.h"

inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = kvcom::hresult(0x80040003);

template <class T>
class IOleControlImpl : public IOleControl {
 public:
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
  // Counts: nonzero adds one, zero takes one (without a floor).
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override {
    if (freeze) {
      ++self()->freezeEvents;
    } else {
      --self()->freezeEvents;
    }
    return S_OK;
  }

 private:
  T* self() { return static_cast<T*>(this); }
};

template <class T>
class IQuickActivateImpl : public IQuickActivate {
 public:
  // Sites the control, gives the view sink to the control's view, advises the container's
  // property-change sink and event sink (on the class's default event interface), and reports
  // the control's statuses and the cookies. E_POINTER for a null record.
  HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* container, QACONTROL* control) override {
    if (container == nullptr || control == nullptr) return E_POINTER;
    T* const object = static_cast<T*>(this);
    *control = {};
    control->cbSize = sizeof(QACONTROL);
    object->IOleObject_SetClientSite(container->pClientSite);
    if (container->pAdviseSink != nullptr) {
      if (auto* view = static_cast<IViewObject*>(T::ComMap::find(object, IID_IViewObject)))
        view->SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    }
    if (container->pPropertyNotifySink != nullptr)
      control->dwPropNotifyCookie = advise(IID_IPropertyNotifySink, container->pPropertyNotifySink);
    if (container->pUnkEventSink != nullptr) {
      GUID events = GUID_NULL;
      auto* classInfo = static_cast<IProvideClassInfo2*>(T::ComMap::find(object, IID_IProvideClassInfo2));
      if (classInfo != nullptr && SUCCEEDED(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events)))
        control->dwEventCookie = advise(events, container->pUnkEventSink);
    }
    CComControlBase::IOleObject_GetMiscStatus(T::GetObjectCLSID(), DVASPECT_CONTENT, &control->dwMiscStatus);
    control->dwViewStatus = T::viewStatus;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetContentExtent(SIZEL* size) override {
    return static_cast<T*>(this)->IOleObject_SetExtent(DVASPECT_CONTENT, size);
  }
  HRESULT STDMETHODCALLTYPE GetContentExtent(SIZEL* size) override {
    return static_cast<T*>(this)->IOleObject_GetExtent(DVASPECT_CONTENT, size);
  }

 private:
  // The cookie of `sink` advised on the control's point for `iid`, 0 when that fails.
  DWORD advise(REFIID iid, IUnknown* sink) {
    IConnectionPoint* point = T::ConnectionPointMap::find(static_cast<T*>(this), iid);
    DWORD cookie = 0;
    if (point != nullptr && FAILED(point->Advise(sink, &cookie))) cookie = 0;
    return cookie;
  }
};

template <class T>
class IDataObjectImpl : public IDataObject {
 public:
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

template <class T>
class ISpecifyPropertyPagesImpl : public ISpecifyPropertyPages {
 public:
  // The distinct pages of the property map, in map order, in memory the caller frees.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
    if (pages == nullptr) return E_POINTER;
    std::vector<GUID> found;
    for (const kvcom::PropertyMapEntry& entry : T::GetPropertyMap()) {
      if (entry.page == nullptr || *entry.page == CLSID_NULL) continue;
      bool seen = false;
      for (const GUID& page : found) seen = seen || page == *entry.page;
      if (!seen) found.push_back(*entry.page);
    }
    pages->cElems = 0;
    pages->pElems = nullptr;
    if (found.empty()) return S_OK;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(found.size() * sizeof(GUID)));
    if (pages->pElems == nullptr) return E_OUTOFMEMORY;
    for (size_t i = 0; i < found.size(); ++i) pages->pElems[i] = found[i];
    pages->cElems = static_cast<ULONG>(found.size());
    return S_OK;
  }
};
