// The event-logging sink on its own: what it answers, and that it logs without touching the
// caller's result.
#include "common/EventDispatchLog.h"

#include <gtest/gtest.h>

#include "tests/common/ControlTest.h"
#include "tests/support/LogCapture.h"

namespace {

using Sink = EventDispatchLog<CTestControl, &DIID__ITestControlEvents, &LIBID_TestControlLib>;

// The sink can live on the stack because its reference calls count nothing: AddRef and Release
// both return the fixed value 0x80004001, the code of E_NOTIMPL. Its lifetime is therefore that of
// the variable, whatever a connection point does with it.
TEST_F(ControlTest, EventSinkAnswersOnlyItsEventInterfaceAndCountsNothing) {
  Sink sink;
  void* object = nullptr;
  EXPECT_EQ(S_OK, sink.QueryInterface(IID_IUnknown, &object));
  EXPECT_EQ(static_cast<IDispatch*>(&sink), object);
  EXPECT_EQ(S_OK, sink.QueryInterface(DIID__ITestControlEvents, &object));
  // `object` still holds the pointer from the successful query above, so the null check after this
  // call proves that a refusal resets it.
  EXPECT_EQ(E_NOINTERFACE, sink.QueryInterface(IID_IDispatch, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(0x80004001u, sink.AddRef());
  EXPECT_EQ(0x80004001u, sink.Release());
  UINT count = 7;
  ITypeInfo* info = nullptr;
  DISPID id = 0;
  EXPECT_EQ(E_NOTIMPL, sink.GetTypeInfoCount(&count));
  EXPECT_EQ(E_NOTIMPL, sink.GetTypeInfo(0, 0, &info));
  EXPECT_EQ(E_NOTIMPL, sink.GetIDsOfNames(IID_NULL, nullptr, 0, 0, &id));
}

// The result and argErr start with marker values, 99 and 5, that must survive the call.
TEST_F(ControlTest, EventSinkLogsAndLeavesTheResultAlone) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  Sink sink;
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = SysAllocString(u"x");
  DISPPARAMS params = {&argument, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_I4;
  result.lVal = 99;
  UINT argErr = 5;
  EXPECT_EQ(S_OK, sink.Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr));
  // Event 42 has no name in the type library and is logged by number. Null result and argErr
  // pointers are accepted.
  EXPECT_EQ(S_OK, sink.Invoke(42, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(99, result.lVal);
  EXPECT_EQ(5u, argErr);
  // The sink does not take over the arguments; the string was needed for both calls and is freed
  // here.
  VariantClear(&argument);
  const std::vector<LoggedLine> lines = capture->linesContaining("EventDispatchLog<");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("EventDispatchLog<class CTestControl>: Firing event Message (bstrText = 'x' (VT_BSTR))", lines[0].line);
  EXPECT_EQ("EventDispatchLog<class CTestControl>: Firing event DISPID = 42 ('x' (VT_BSTR))", lines[1].line);
  EXPECT_EQ(2, lines[0].level);
  EXPECT_EQ(140, lines[0].sourceLine);
}

// No sink is advised here, so the single record shows that the control brings its own logging
// sink.
TEST_F(ControlTest, EventsAreLoggedWithoutAnyHostSink) {
  IDispatch* const control = createControl();
  ASSERT_NE(nullptr, control);
  ITestControl* test = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_ITestControl, reinterpret_cast<void**>(&test)));
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  EXPECT_EQ(S_OK, test->FireLinkUp(7, 2));
  EXPECT_EQ(1u, capture->linesContaining("Firing event LinkUp (lSourceId = '7' (VT_I4), sType = '2' (VT_I2))").size());
  test->Release();
  control->Release();
}

}  // namespace
