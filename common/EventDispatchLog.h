// EventDispatchLog.h - the event-logging sink of a control: an automation object that answers
// the control's own event interface and writes one record per event it receives
// (EventCallLog.h), naming the control class T: "EventDispatchLog<class CKVEventCtrl>: ...".
//
// The sink is part of its control (held by value in IKVControlEventsLog) and counts no
// references: AddRef and Release return the fixed value 0x80004001. QueryInterface answers
// IUnknown and the event interface *DIID only (not IDispatch). GetTypeInfoCount, GetTypeInfo and
// GetIDsOfNames are E_NOTIMPL. Invoke writes the record and returns S_OK, touching neither the
// result, the exception information nor the argument-error index. The names come from the type
// information of *DIID in library *LIBID version 1.0; without it the record shows the
// "DISPID = " form.
//
// Thread safety: Invoke on any thread; the sink keeps no state that changes after construction
// (the type-information holder loads under its own lock).
#pragma once

#include <typeinfo>

#include "common/EventCallLog.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "platform/com/atldispatch.h"

template <class T, const IID* DIID, const GUID* LIBID>
class EventDispatchLog : public IDispatch {
 public:
  EventDispatchLog() : typeInfo(DIID, LIBID, 1, 0) {}
  EventDispatchLog(const EventDispatchLog&) = delete;
  EventDispatchLog& operator=(const EventDispatchLog&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != *DIID) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return kNoCount; }
  ULONG STDMETHODCALLTYPE Release() override { return kNoCount; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    ITypeInfo* info = nullptr;
    if (FAILED(typeInfo.GetTI(LOCALE_USER_DEFAULT, &info))) info = nullptr;
    logFiredEvent(typeNameFromInfo(typeid(T), "class "), info, dispIdMember, pDispParams);
    if (info != nullptr) info->Release();
    return S_OK;
  }

 private:
  static constexpr ULONG kNoCount = 0x80004001u;

  CComTypeInfoHolder typeInfo;
};
