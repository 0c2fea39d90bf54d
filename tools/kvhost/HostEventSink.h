// HostEventSink.h - the host's sink for one control's event interface: prints every event as it
// arrives and keeps it, with its arguments, for the script's wait command.
//
// It answers QueryInterface for IUnknown, IDispatch and the control's event interface. Each
// event prints as
//   event <control>.<name> (<arguments>)
// in the framework's notation (DispatchCallText.h) with the names of the event interface's type
// information, and returns S_OK.
//
// Events are kept in the order they arrive. A take looks at them in that order: the first one
// that matches is consumed together with every event that arrived before it, so that each take
// sees only what arrived after the event the previous take consumed. At most kKeptEvents are
// kept; an event beyond them drops the oldest, so a control that fires for hours while no wait
// runs does not fill the memory.
//
// Thread safety: Invoke may run on any thread; takeEvent and dropAll on any other.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/typeinfo/typeinfo.h"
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

  static constexpr size_t kKeptEvents = 4096;

  // The event's arguments in declaration order.
  using EventMatch = std::function<bool(const std::vector<VARIANT>& arguments)>;
  // Takes the first kept event named `name` (any case) whose arguments `match` accepts, and drops
  // the events before it; false (nothing dropped) when there is none.
  bool takeEvent(const std::string& name, const EventMatch& match);
  // Drops every kept event.
  void dropAll();

 private:
  ~HostEventSink();

  std::atomic<ULONG> references{1};
  const std::string controlName;
  const IID eventIid;
  ITypeInfo* const eventInfo;
  HostOutput& output;
  struct Received {
    std::string name;  // in ASCII lower case
    std::vector<VARIANT> arguments;
  };
  static void clear(Received& event);

  std::mutex mutex;
  std::deque<Received> received;
};
