// CSink.h - the connection control's sink on the bound control's events: a plain IDispatch that
// turns LinkUp and LinkDown into JNotify calls and accepts every other event.
//
// Its reference count starts at 1 and only counts: the control deletes the sink itself. It
// answers IUnknown and the interface JNotify::eventInterfaceId names. The link DISPIDs are 1 for
// LinkUp and 2 for LinkDown until lookUpLinkEvents finds the bound control's own.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include <atomic>

#include "kvactivexctrl/liaison/JNotify.h"
#include "platform/com/automation/dispatch.h"

class CSink final : public IDispatch {
 public:
  explicit CSink(JNotify& notify) : notify(notify) {}

  // Reads the DISPIDs of "LinkUp" and "LinkDown" from the default source interface of `bound`'s
  // class information (the first implemented interface flagged default and source, not
  // restricted). False when that interface lacks either name; true, with the DISPIDs kept, when
  // the class has no such interface. A bound control without class information gives false.
  bool lookUpLinkEvents(IDispatch* bound);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  // The sink offers no type information: S_OK with no count and no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

 private:
  JNotify& notify;
  std::atomic<LONG> refs{1};
  DISPID linkUpId = 1;
  DISPID linkDownId = 2;
};
