// RecordingSink.h - a host's event sink for the tests: answers one event interface (by default
// the test control's), counts its references, and records every event it receives (identifier, thread,
// the arguments' values) into a journal shared with other sinks, so that tests see the order of
// delivery across sinks. An optional action runs inside each event.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/ValueText.h"
#include "platform/com/automation/dispatch.h"
#include "platform/kernel/thread.h"
#include "tests/common/testcontrol/TestControlTypes.h"

struct Delivery {
  std::string sink;
  DISPID event;
  DWORD thread;
  std::u16string arguments;  // the values in declaration order, separated by '|'
};

class Journal {
 public:
  void add(Delivery delivery) {
    std::lock_guard hold(mutex);
    entries.push_back(std::move(delivery));
  }
  std::vector<Delivery> all() const {
    std::lock_guard hold(mutex);
    return entries;
  }

 private:
  mutable std::mutex mutex;
  std::vector<Delivery> entries;
};

class RecordingSink : public IDispatch {
 public:
  RecordingSink(std::string name, Journal& journal, const IID& events = DIID__ITestControlEvents)
      : name(std::move(name)), journal(journal), events(events) {}
  virtual ~RecordingSink() = default;

  // Runs inside every event, after it was recorded, with the event's number at this sink (from 1).
  std::function<void(int)> onEvent;
  // Set by a test once it has unadvised the sink: any event after that fails the test.
  std::atomic<bool> removed{false};

  int received() const { return count; }
  LONG references() const { return refs; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != events) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    EXPECT_FALSE(removed) << name << " received an event after it was unadvised";
    std::u16string values;
    for (UINT k = params->cArgs; k > 0; --k) {
      if (!values.empty()) values += u"|";
      values += valueText(params->rgvarg[k - 1]);
    }
    journal.add({name, member, GetCurrentThreadId(), values});
    const int number = ++count;
    if (onEvent) onEvent(number);
    return S_OK;
  }

 private:
  const std::string name;
  Journal& journal;
  const IID events;
  std::atomic<LONG> refs{0};
  std::atomic<int> count{0};
};
