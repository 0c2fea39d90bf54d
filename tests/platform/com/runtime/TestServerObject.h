// TestServerObject.h - what the test in-process server (TestServer.cpp) offers: one class with one
// interface, and the identifiers the tests register it under.
#pragma once

#include "platform/com/base/unknown.h"

inline constexpr CLSID CLSID_TestCounter = kvcom::guidOf("{6C1F2E4B-8D3A-4F5E-9B7C-2A1D0E3F4B5C}");
inline constexpr IID IID_ITestCounter = kvcom::guidOf("{6C1F2E4B-8D3A-4F5E-9B7C-2A1D0E3F4B5D}");
inline constexpr char16_t kTestCounterProgId[] = u"KvTest.Counter";

struct ITestCounter : IUnknown {
  // Adds `amount` to the server's total, which every object of a load of the server shares, and
  // returns the new total.
  virtual HRESULT STDMETHODCALLTYPE Add(LONG amount, LONG* total) = 0;
};
