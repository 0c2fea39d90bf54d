// ControlLibraryTest.h - the fixture of a control library's tests: the library loaded once for the
// program as a host loads it, a fresh registry directory per test in which the library registers
// itself, the thread in a single-threaded apartment, one control created by programmatic
// identifier through CoCreateInstance, and calls by member name through its IDispatch.
//
// EventSink records every event of one event interface (dispid, thread, argument values) into a
// Journal (RecordingSink.h).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "common/ValueText.h"
#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/apartment.h"
#include "platform/com/runtime/connpoint.h"
#include "platform/kernel/module.h"
#include "platform/kernel/thread.h"
#include "platform/registry/test_hooks.h"
#include "tests/common/RecordingSink.h"
#include "tests/support/MessagePump.h"

// The host's sink of one control's event interface, recording into a Journal as "sink".
class EventSink final : public RecordingSink {
 public:
  EventSink(const IID& events, Journal& journal) : RecordingSink("sink", journal, events) {}
};

// An automation argument of a call by name.
struct Arg {
  Arg(LONG value) {
    v.vt = VT_I4;
    v.lVal = value;
  }
  Arg(double value) {
    v.vt = VT_R8;
    v.dblVal = value;
  }
  Arg(const char16_t* text) {
    v.vt = VT_BSTR;
    v.bstrVal = text ? SysAllocString(text) : nullptr;
  }
  VARIANT v;
};

class ControlLibraryTest : public testing::Test {
 protected:
  ControlLibraryTest(const char* library, const char16_t* progId, const IID& events)
      : library(library), progId(progId), sink(events, journal), events(events) {}

  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && registryDir.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("ctllib_test_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) registryDir = candidate;
    }
    ASSERT_FALSE(registryDir.empty());
    kvtest::resetRegistry(registryDir.string());
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // The library stays loaded for the program, as a host that never frees it; its log core
    // outlives the tests.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    const HMODULE module = LoadLibraryA(library);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    ASSERT_NE(0u, module);
    using Register = HRESULT (*)();
    const auto registerServer = reinterpret_cast<Register>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(nullptr, registerServer);
    ASSERT_EQ(S_OK, registerServer());
    CLSID clsid = CLSID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(progId, &clsid));
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&control)));
  }

  void TearDown() override {
    if (point != nullptr) {
      point->Unadvise(cookie);
      point->Release();
    }
    if (control != nullptr) control->Release();
    EXPECT_EQ(0, sink.references()) << "the sink was not released";
    CoUninitialize();
    kvtest::resetRegistry(registryDir.string());
    std::filesystem::remove_all(registryDir);
  }

  // Advises the sink on the control's event connection point.
  void advise() {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    ASSERT_EQ(S_OK, container->FindConnectionPoint(events, &point));
    container->Release();
    ASSERT_EQ(S_OK, point->Advise(static_cast<IDispatch*>(&sink), &cookie));
  }

  // Calls member `name` of `target` (the control by default) by name with `args` in declaration
  // order, as a method or with `flags`; the result as text ("<failed hr>" when the call fails).
  std::u16string call(const char16_t* name, std::initializer_list<Arg> args = {}, WORD flags = DISPATCH_METHOD,
                      IDispatch* target = nullptr) {
    if (target == nullptr) target = control;
    DISPID dispid = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(target->GetIDsOfNames(IID_NULL, names, 1, 0x400, &dispid))) return u"<no member>";
    std::vector<VARIANT> reversed;
    for (auto it = args.end(); it != args.begin();) reversed.push_back((--it)->v);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                         static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = target->Invoke(dispid, IID_NULL, 0x400, flags, &params, &result, nullptr, nullptr);
    for (VARIANT& v : reversed) VariantClear(&v);
    if (FAILED(hr)) return u"<failed>";
    std::u16string text = result.vt == VT_EMPTY ? u"" : valueText(result);
    VariantClear(&result);
    return text;
  }
  // Waits, dispatching this thread's messages (through which events fired on the control's
  // worker threads arrive), until the sink has received `count` events or `boundMs` passes;
  // whether it has.
  bool waitForEvents(int count, DWORD boundMs = 10000) {
    return pumpUntil([&] { return sink.received() >= count; }, boundMs);
  }

  // A further control of the same class as interface I (`iid`), owned by the caller; null when
  // it cannot be made.
  template <class I>
  I* create(const IID& iid) {
    CLSID clsid = CLSID_NULL;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    I* made = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&made));
    return made;
  }

  // Expects the control to answer QueryInterface for each of `iids`.
  void expectInterfaces(std::initializer_list<IID> iids) {
    for (const IID& iid : iids) {
      SCOPED_TRACE(kvcom::toUtf8(kvcom::guidText(iid)));
      IUnknown* answered = nullptr;
      EXPECT_EQ(S_OK, control->QueryInterface(iid, reinterpret_cast<void**>(&answered)));
      if (answered) answered->Release();
    }
  }

  std::u16string get(const char16_t* name) { return call(name, {}, DISPATCH_PROPERTYGET); }
  void put(const char16_t* name, Arg value) { call(name, {value}, DISPATCH_PROPERTYPUT); }

  const char* const library;
  const char16_t* const progId;
  IDispatch* control = nullptr;
  Journal journal;
  EventSink sink;

 private:
  const IID events;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  std::filesystem::path registryDir;
};
