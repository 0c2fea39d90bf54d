// HostEventSink.h - the host's sink for one control's event interface: prints every event as it
// arrives and keeps it for the script's wait command.
//
// It answers QueryInterface for IUnknown, IDispatch and the control's event interface. Each
// event prints as
//   event <control>.<name> (<arguments>)
// in the framework's notation (DispatchCallText.h) with the names of the event interface's type
// information, and returns S_OK.
//
// Thread safety: Invoke may run on any thread; takeEvent and eventCount on any other.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/com/typeinfo.h"
#include "tools/kvhost/HostOutput.h"

class HostEventSink final : public IDispatch {
 public:
  // `eventInfo` (may be null) is the type information of `eventIid`; a reference is kept. The
  // sink starts with one reference, the creator's.
  HostEventSink(std::string controlName, REFIID eventIid, ITypeInfo* eventInfo, HostOutput& output);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

  // Takes one received occurrence of the event `name` not taken before; false when there is none.
  bool takeEvent(const std::string& name);

 private:
  ~HostEventSink();

  std::atomic<ULONG> references{1};
  const std::string controlName;
  const IID eventIid;
  ITypeInfo* const eventInfo;
  HostOutput& output;
  std::mutex mutex;
  std::map<std::string, int> pending;  // by the event's name in ASCII lower case
};
