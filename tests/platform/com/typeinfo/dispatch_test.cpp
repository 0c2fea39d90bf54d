/*
 * Checks how IDispatch calls on a TestLink reach its C++ members through the member table. A
 * helper builds the DISPPARAMS, calls Invoke and leaves the error details in the fixture for the
 * test to inspect. The tests run from finding ids by name, through argument conversion and
 * properties, to calls that are refused and members that fail or throw. Every test gets a new
 * object, so no property value carries over.
 */
#include "platform/com/typeinfo/TableDispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/com/automation/VariantValues.h"
#include "tests/platform/com/runtime/ComTest.h"
#include "tests/platform/com/typeinfo/TestLink.h"

namespace {

using namespace testvalues;

// Sizes on x86-64; 16 and 32 on the 32-bit design.
static_assert(sizeof(DISPPARAMS) == 24 && sizeof(EXCEPINFO) == 64);

// Calls one member of a TestLink with the arguments in declaration order; a put names its value.
class TableDispatchTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    link = new TestLink;
  }
  void TearDown() override {
    link->Release();
    ComTest::TearDown();
  }

  // Takes over the arguments and clears them after the call, so callers can pass newly made
  // strings and forget them. The result stays with the caller.
  HRESULT call(DISPID member, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // DISPPARAMS wants the last argument first.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // A put has its value named DISPID_PROPERTYPUT; other calls have no named argument.
    DISPPARAMS params = {reversed.data(), put ? &named : nullptr, static_cast<UINT>(args.size()), put ? 1u : 0u};
    // 99 is no valid argument index here, so finding it afterwards means that Invoke did not write
    // one.
    argErr = 99;
    const HRESULT hr = link->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &excepInfo, &argErr);
    // The reversed vector holds plain copies of the same VARIANTs. Clearing both would free each
    // string twice.
    for (VARIANT& arg : args) VariantClear(&arg);
    return hr;
  }

  TestLink* link = nullptr;
  EXCEPINFO excepInfo = {};
  UINT argErr = 99;
};

TEST_F(TableDispatchTest, FindsMembersAndParametersWithoutRegardToCase) {
  // The first name is the member and gives its dispatch id; the others are its parameters and give
  // their positions. So CONNECT, lport, BSTRSERVER become 1, 1, 0. An unknown parameter leaves the
  // member's id in place, but an unknown member makes the names after it unknown as well.
  const struct {
    std::vector<const char16_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
  } cases[] = {
      {{u"Connect"}, S_OK, {1}},
      {{u"CONNECT", u"lport", u"BSTRSERVER"}, S_OK, {1, 1, 0}},
      {{u"port"}, S_OK, {2}},
      {{u"Port", u"newVal"}, S_OK, {2, 0}},
      {{u"Connect", u"nothing"}, DISP_E_UNKNOWNNAME, {1, DISPID_UNKNOWN}},
      {{u"Missing", u"lPort"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.names[0]));
    std::vector<LPOLESTR> names;
    for (const char16_t* name : c.names) names.push_back(const_cast<LPOLESTR>(name));
    // 1234 is neither an id from the table nor DISPID_UNKNOWN, so an element that was not written
    // shows up.
    std::vector<DISPID> ids(names.size(), 1234);
    EXPECT_EQ(c.hr, link->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()));
    EXPECT_EQ(c.ids, ids);
  }
  LPOLESTR name = const_cast<LPOLESTR>(u"Connect");
  DISPID id;
  // The interface id is a reserved argument and must be IID_NULL, even though the object does
  // implement ITestLink.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, link->GetIDsOfNames(IID_ITestLink, &name, 1, 0, &id));
}

TEST_F(TableDispatchTest, CallsAMethodWithArgumentsConvertedToTheirDeclaredTypes) {
  Owned result;
  // The port arrives as text and is converted to the declared VT_I4, giving 8080 + 3.
  ASSERT_EQ(S_OK, call(1, DISPATCH_METHOD, {text(u"srv"), text(u"8080")}, &result.v));
  EXPECT_EQ("VT_I4 8083", describe(result.v));
  VariantClear(&result.v);
  ASSERT_EQ(S_OK, call(1, DISPATCH_METHOD, {i4(7), r8(1.5)}, &result.v)) << "the number 7 reads as the text '7'";
  EXPECT_EQ("VT_I4 3", describe(result.v)) << "1.5 rounds to 2, plus the length 1";
  EXPECT_EQ(S_OK, call(1, DISPATCH_METHOD, {text(u"a"), i4(1)})) << "no result asked for";
}

TEST_F(TableDispatchTest, PutsAndGetsProperties) {
  ASSERT_EQ(S_OK, call(2, DISPATCH_PROPERTYPUT, {text(u"12")}));
  Owned port;
  ASSERT_EQ(S_OK, call(2, DISPATCH_PROPERTYGET, {}, &port.v));
  EXPECT_EQ("VT_I4 12", describe(port.v));
  VariantClear(&port.v);
  ASSERT_EQ(S_OK, call(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &port.v)) << "as a host asks for a value";
  EXPECT_EQ("VT_I4 12", describe(port.v));

  // The number is converted to the BSTR that the Name row declares, so it reads back as text.
  ASSERT_EQ(S_OK, call(3, DISPATCH_PROPERTYPUT, {i4(42)}));
  Owned name;
  ASSERT_EQ(S_OK, call(3, DISPATCH_PROPERTYGET, {}, &name.v));
  EXPECT_EQ("VT_BSTR '42'", describe(name.v));
  Owned enabled;
  ASSERT_EQ(S_OK, call(4, DISPATCH_PROPERTYGET, {}, &enabled.v));
  EXPECT_EQ("VT_BOOL -1", describe(enabled.v)) << "the VARIANT_BOOL result takes its declared type";
  // A put has no result. The 5 placed here beforehand must be replaced by an empty variant and not
  // left for the caller to misread.
  Owned none(i4(5));
  ASSERT_EQ(S_OK, call(2, DISPATCH_PROPERTYPUT, {i4(1)}, &none.v));
  EXPECT_EQ("VT_EMPTY", describe(none.v));
}

TEST_F(TableDispatchTest, PassesReferencesAndVariantsThrough) {
  LONG number = 21;
  ASSERT_EQ(S_OK, call(5, DISPATCH_METHOD, {reference(VT_I4, &number)}));
  EXPECT_EQ(42, number);
  // A plain value gives Twice nowhere to write, so it is refused and not converted to a temporary.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, call(5, DISPATCH_METHOD, {i4(21)}));
  EXPECT_EQ(0u, argErr);

  Owned echoed;
  ASSERT_EQ(S_OK, call(6, DISPATCH_METHOD, {text(u"as it is")}, &echoed.v));
  EXPECT_EQ("VT_BSTR 'as it is'", describe(echoed.v));
}

TEST_F(TableDispatchTest, RefusesCallsThatDoNotFitTheMember) {
  // The argument index stays 99 unless a particular argument is at fault. It counts in the
  // reversed array, so with two arguments the port is 0 and the server is 1.
  const struct {
    const char* what;
    DISPID member;
    WORD flags;
    std::vector<VARIANT> args;
    HRESULT hr;
    UINT argErr;
  } cases[] = {
      {"too few arguments", 1, DISPATCH_METHOD, {text(u"a")}, DISP_E_BADPARAMCOUNT, 99},
      {"too many arguments", 2, DISPATCH_PROPERTYGET, {i4(1)}, DISP_E_BADPARAMCOUNT, 99},
      {"an unknown member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"a get of a method", 1, DISPATCH_PROPERTYGET, {text(u"a"), i4(1)}, DISP_E_MEMBERNOTFOUND, 99},
      {"a put of a read-only property", 4, DISPATCH_PROPERTYPUT, {i4(1)}, DISP_E_MEMBERNOTFOUND, 99},
      {"text that is not a number", 1, DISPATCH_METHOD, {text(u"a"), text(u"port")}, DISP_E_TYPEMISMATCH, 0},
      {"a number too large", 1, DISPATCH_METHOD, {text(u"a"), text(u"99999999999")}, DISP_E_OVERFLOW, 0},
      {"an object for a string", 1, DISPATCH_METHOD, {null(), i4(1)}, DISP_E_TYPEMISMATCH, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Owned result;
    // The call clears copies that share their strings with the case table, so each case can be
    // used once only.
    EXPECT_EQ(c.hr, call(c.member, c.flags, c.args, &result.v));
    EXPECT_EQ(c.argErr, argErr);
  }
}

TEST_F(TableDispatchTest, AcceptsOnlyThePutValueAsANamedArgument) {
  VARIANT value = i4(1);
  DISPID named = 0;
  // The value is there but has no name, which a put requires.
  DISPPARAMS put = {&value, nullptr, 1, 0};
  EXPECT_EQ(DISP_E_PARAMNOTFOUND, link->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
  // The value now has a name, but it is 0 and not DISPID_PROPERTYPUT.
  put = {&value, &named, 1, 1};
  EXPECT_EQ(DISP_E_PARAMNOTFOUND, link->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
  // The argument count suits Twice, so the refusal comes from the name.
  DISPPARAMS method = {&value, &named, 1, 1};
  EXPECT_EQ(DISP_E_NONAMEDARGS, link->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &method, nullptr, nullptr, nullptr));
  // A named argument does not suit a get either, so this result shows that the interface id is
  // judged first.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
            link->Invoke(2, IID_ITestLink, 0, DISPATCH_PROPERTYGET, &method, nullptr, nullptr, nullptr));
}

TEST_F(TableDispatchTest, ReportsAFailedMemberWithItsErrorInformation) {
  // The member's own code is not returned directly. DISP_E_EXCEPTION sends the caller to the
  // EXCEPINFO, where scode holds it.
  EXPECT_EQ(DISP_E_EXCEPTION, call(7, DISPATCH_METHOD, {}));
  EXPECT_EQ(E_OUTOFMEMORY, excepInfo.scode);
  EXPECT_EQ(std::u16string(u"Test.Link"), excepInfo.bstrSource);
  EXPECT_EQ(std::u16string(u"Out of memory: cannot instantiate component properly."), excepInfo.bstrDescription);
  IErrorInfo* left = nullptr;
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &left)) << "the dispatcher took the error information";
  // The strings of an EXCEPINFO belong to the caller. SysFreeString accepts null, so fields that
  // were not filled need no check.
  for (BSTR text : {excepInfo.bstrSource, excepInfo.bstrDescription, excepInfo.bstrHelpFile}) SysFreeString(text);
}

TEST_F(TableDispatchTest, ReportsAThrownError) {
  // A ComError brings its own code, text and source. Another standard exception has only a text,
  // so it is reported as E_FAIL without a source.
  const struct {
    LONG how;
    HRESULT scode;
    const char16_t* description;
    const char16_t* source;
  } cases[] = {{0, E_INVALIDARG, u"bad \u00E9", u"Test.Link"}, {1, E_FAIL, u"plain \u00E9", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_EQ(DISP_E_EXCEPTION, call(8, DISPATCH_METHOD, {i4(c.how)}));
    EXPECT_EQ(c.scode, excepInfo.scode);
    EXPECT_EQ(std::u16string(c.description), excepInfo.bstrDescription);
    // A missing source is null on both sides and is mapped to an empty string first, because a
    // std::u16string cannot be built from a null pointer.
    EXPECT_EQ(c.source == nullptr ? std::u16string() : c.source,
              excepInfo.bstrSource == nullptr ? std::u16string() : excepInfo.bstrSource);
    SysFreeString(excepInfo.bstrSource);
    SysFreeString(excepInfo.bstrDescription);
  }
}

}  // namespace
