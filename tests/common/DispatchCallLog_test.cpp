// The records of the logging dispatch, through the test control's IDispatch and directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DispatchCallLog.h"
#include "tests/common/ControlTest.h"
#include "tests/support/LogCapture.h"

namespace {

// Makes calls through IDispatch::Invoke as a script host would, then compares the captured log.
// The expected records contain the source line numbers that the logging code reports (39, 48, 51
// and others), so a change to those numbers fails these tests even when the text is the same.
class DispatchLoggingTest : public ControlTest {
 protected:
  // Calls member `dispid` of `control` with `declared` arguments (declaration order).
  static HRESULT invoke(IDispatch* control, DISPID dispid, WORD flags, std::vector<VARIANT> declared, VARIANT* result) {
    // DISPPARAMS holds arguments last first, so {i4(3), i2(1)} is passed as i2(1), i4(3). The log
    // must turn them round again.
    std::vector<VARIANT> block(declared.rbegin(), declared.rend());
    DISPID putName = DISPID_PROPERTYPUT;
    DISPPARAMS params = {block.data(), nullptr, static_cast<UINT>(block.size()), 0};
    // Automation requires the new value of a property put to be a named argument with the id
    // DISPID_PROPERTYPUT.
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &putName;
      params.cNamedArgs = 1;
    }
    EXCEPINFO exception = {};
    const HRESULT hr =
        control->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, nullptr);
    // The caller owns the strings of a filled EXCEPINFO. After calls that leave it zeroed these
    // are null, which SysFreeString accepts.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    // The block holds shallow copies of the caller's variants, and clearing them frees their
    // strings. A caller that passes a BSTR gives it up and must not clear its own copy.
    for (VARIANT& value : block) VariantClear(&value);
    return hr;
  }
  static VARIANT i4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
  }
  static VARIANT i2(SHORT value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
  }

  // The framework's records: "<level> <file>(<line>) <context>\t<message>".
  static std::vector<std::string> records(const LogCapture& capture) {
    // Keeps the framework's lines only and puts level and source line in front of the text, so one
    // string comparison covers all three.
    std::vector<std::string> out;
    for (const LoggedLine& line : capture.lines())
      if (line.file == "common\\kv_atlcom_ext")
        out.push_back(std::to_string(line.level) + " " + std::to_string(line.sourceLine) + " " + line.line);
    return out;
  }
};

TEST_F(DispatchLoggingTest, CallIsLoggedBeforeAndAfterWithArgumentsAndResult) {
  IDispatch* const control = createControl();
  ASSERT_NE(nullptr, control);
  // The format puts the context before the message, which is where the "void|" in the expected
  // records comes from.
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m", true);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(S_OK, invoke(control, 3, DISPATCH_METHOD, {i4(3), i2(1)}, &result));
  EXPECT_EQ(4, result.lVal);
  // Without a result variant the closing record comes from another source line, 51 instead of 48,
  // and shows 'null' with no type.
  EXPECT_EQ(S_OK, invoke(control, 3, DISPATCH_METHOD, {i4(5), i2(-2)}, nullptr));
  const std::vector<std::string> expected = {
      "2 39 void|IKVDispatchImpl<struct ITestControl>: Dispatching Add( lValue = '3' (VT_I4), sStep = '1' (VT_I2) )",
      "2 48 void|Result hr = 0x00000000; pvarResult = '4' (VT_I4)",
      "2 39 void|IKVDispatchImpl<struct ITestControl>: Dispatching Add( lValue = '5' (VT_I4), sStep = '-2' (VT_I2) )",
      "2 51 void|Result hr = 0x00000000; pvarResult = 'null'",
  };
  EXPECT_EQ(expected, records(*capture));
  control->Release();
}

TEST_F(DispatchLoggingTest, FailedCallsAndCallsWithoutArgumentsWriteBothRecords) {
  IDispatch* const control = createControl();
  ASSERT_NE(nullptr, control);
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  VARIANT result;
  VariantInit(&result);
  // The result stays VT_EMPTY through both failing calls, which the log prints as an empty text of
  // type Unknown.
  EXPECT_EQ(DISP_E_EXCEPTION, invoke(control, 4, DISPATCH_METHOD, {}, &result));
  // With one argument for the two parameters of Add, the log names the one that was given, lValue,
  // and the call still fails.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(control, 3, DISPATCH_METHOD, {i4(1)}, &result));
  // The control has no member 99, so the record falls back to the number, and the result record is
  // written all the same.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(control, 99, DISPATCH_METHOD, {}, nullptr));
  const std::vector<std::string> expected = {
      "2 39 IKVDispatchImpl<struct ITestControl>: Dispatching Fail(  )",
      "2 48 Result hr = 0x80020009; pvarResult = '' (Unknown)",
      "2 39 IKVDispatchImpl<struct ITestControl>: Dispatching Add( lValue = '1' (VT_I4) )",
      "2 48 Result hr = 0x8002000E; pvarResult = '' (Unknown)",
      "2 39 IKVDispatchImpl<struct ITestControl>: Dispatching DISPID = 99(  )",
      "2 51 Result hr = 0x80020003; pvarResult = 'null'",
  };
  EXPECT_EQ(expected, records(*capture));
  control->Release();
}

TEST_F(DispatchLoggingTest, PropertyPutAndGetAndAnsiText) {
  IDispatch* const control = createControl();
  ASSERT_NE(nullptr, control);
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  // Two characters outside ASCII show the conversion to ANSI text: the log must hold the single
  // bytes E9 and 80, their codes in Windows-1252.
  name.bstrVal = SysAllocString(u"caf\u00e9 \u20ac");
  EXPECT_EQ(S_OK, invoke(control, 2, DISPATCH_PROPERTYPUT, {name}, nullptr));
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(S_OK, invoke(control, 2, DISPATCH_PROPERTYGET, {}, &result));
  // The get returned a string that now belongs to this test.
  VariantClear(&result);
  const std::vector<std::string> expected = {
      "2 39 IKVDispatchImpl<struct ITestControl>: Dispatching Name( 'caf\xE9 \x80' (VT_BSTR) )",
      "2 51 Result hr = 0x00000000; pvarResult = 'null'",
      "2 39 IKVDispatchImpl<struct ITestControl>: Dispatching Name(  )",
      "2 48 Result hr = 0x00000000; pvarResult = 'caf\xE9 \x80' (VT_BSTR)",
  };
  EXPECT_EQ(expected, records(*capture));
  control->Release();
}

TEST_F(DispatchLoggingTest, StockPropertyFormHasItsOwnPrefixAndLines) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m", true);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 1;
  DISPPARAMS params = {&value, nullptr, 1, 0};
  logDispatchCall(kKVCStockPropImplRecords, "class CKVActiveXComponent", nullptr, -500, &params);
  logDispatchResult(kKVCStockPropImplRecords, S_OK, &value);
  logDispatchResult(kKVCStockPropImplRecords, E_INVALIDARG, nullptr);
  const std::vector<std::string> expected = {
      "2 79 KVCStockPropImpl<class CKVActiveXComponent>: Dispatching DISPID = -500( '1' (VT_I4) )",
      "2 89 Result hr = 0x00000000; pvarResult = '1' (VT_I4)",
      "2 92 Result hr = 0x80070057; pvarResult = 'null'",
  };
  EXPECT_EQ(expected, records(*capture));
}

}  // namespace
