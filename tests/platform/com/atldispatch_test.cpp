/*
 * Tests late-bound access to an object: names become member identifiers, and Invoke uses the type
 * library to convert arguments and reach the method. The fixture's idOf and call wrap those two
 * steps and keep the exception details in a shared field for the failure test. The other tests
 * cover what surrounds such calls: type and class information, error support and the safety
 * options a host can set. Type information comes from a registered library table, so calls fail
 * while that table is withdrawn.
 */
#include "platform/com/atldispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/com/AtlTest.h"
#include "tests/platform/com/automation/VariantValues.h"

namespace {

using namespace testvalues;

class AtlDispatchTest : public AtlTest {
 protected:
  void SetUp() override {
    AtlTest::SetUp();
    link = newLink();
    ASSERT_NE(nullptr, link);
  }
  void TearDown() override {
    link->Release();
    AtlTest::TearDown();
  }

  DISPID idOf(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    EXPECT_EQ(S_OK, link->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id));
    return id;
  }
  // Calls by member identifier with the arguments in declaration order; a put names its value.
  HRESULT call(DISPID member, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // DISPPARAMS holds arguments last to first, so connect(\"abc\", 5) is passed as 5, then
    // \"abc\".
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // Automation requires the new value of a property put to be a named argument with this special
    // identifier; other calls have no named arguments here.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), put ? &named : nullptr, static_cast<UINT>(args.size()), put ? 1u : 0u};
    const HRESULT hr = link->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &excepInfo, nullptr);
    // The reversed vector holds shallow copies of the same strings, so each argument is cleared
    // once, through args only. Callers must not use the arguments afterwards.
    for (VARIANT& arg : args) VariantClear(&arg);
    return hr;
  }

  ITestLink* link = nullptr;
  EXCEPINFO excepInfo = {};
};

TEST_F(AtlDispatchTest, CallsMembersByNameThroughTheTypeInformation) {
  Owned result;
  ASSERT_EQ(S_OK, call(idOf(u"connect"), DISPATCH_METHOD, {text(u"abc"), i4(5)}, &result.v));
  EXPECT_EQ("VT_I4 8", describe(result.v));

  const DISPID port = idOf(u"Port");
  EXPECT_EQ(S_OK, call(port, DISPATCH_PROPERTYPUT, {text(u"8001")}));
  Owned value;
  ASSERT_EQ(S_OK, call(port, DISPATCH_PROPERTYGET, {}, &value.v));
  EXPECT_EQ("VT_I4 8001", describe(value.v)) << "the text was coerced to the declared type";

  EXPECT_EQ(DISP_E_BADPARAMCOUNT, call(port, DISPATCH_PROPERTYPUT, {}));
  // Text that reads as a number was accepted above, but this text cannot be converted to the
  // declared type, so the put is refused.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, call(port, DISPATCH_PROPERTYPUT, {text(u"many")}));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, call(99, DISPATCH_METHOD, {}));

  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Nothing")};
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, link->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_SYSTEM_DEFAULT, &id));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // The interface argument of Invoke is reserved and has to be IID_NULL; even the object's own
  // interface is refused.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, link->Invoke(port, IID_ITestLink, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                                  nullptr, nullptr, nullptr));
}

TEST_F(AtlDispatchTest, HandsOutTheInterfaceTypeInformation) {
  UINT count = 0;
  EXPECT_EQ(S_OK, link->GetTypeInfoCount(&count));
  EXPECT_EQ(1u, count);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(S_OK, link->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  EXPECT_EQ(IID_ITestLink, attr->guid);
  info->ReleaseTypeAttr(attr);
  info->Release();
  EXPECT_EQ(DISP_E_BADINDEX, link->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info));
  // The pointer still held the address released above, so null here proves that the failed call
  // cleared it.
  EXPECT_EQ(nullptr, info);
}

TEST_F(AtlDispatchTest, AnUnknownTypeLibraryFailsTheCallWithoutCalling) {
  kvcom::RevokeTypeLibTable(kTestLinkLibrary);
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, call(2, DISPATCH_PROPERTYGET, {}));
  // The table is shared by the whole process, so it is registered again for the tests that follow.
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestLinkLibrary));
}

TEST_F(AtlDispatchTest, FailureCarriesErrorInformationFromTheClass) {
  ASSERT_EQ(S_OK, testModule.RegisterServer(FALSE));  // the ProgID that names the source
  // Invoke reports a general exception, while the method's own error code travels in the scode
  // field together with a description and a source.
  EXPECT_EQ(DISP_E_EXCEPTION, call(idOf(u"Fail"), DISPATCH_METHOD, {}));
  EXPECT_EQ(E_OUTOFMEMORY, excepInfo.scode);
  EXPECT_EQ(std::u16string(u"Out of memory: cannot instantiate component properly."),
            std::u16string(excepInfo.bstrDescription, SysStringLen(excepInfo.bstrDescription)));
  EXPECT_EQ(std::u16string(kAtlLinkProgId), std::u16string(excepInfo.bstrSource, SysStringLen(excepInfo.bstrSource)));
  // Ownership of the strings in EXCEPINFO passes to the caller, who must free each one.
  SysFreeString(excepInfo.bstrDescription);
  SysFreeString(excepInfo.bstrSource);
  SysFreeString(excepInfo.bstrHelpFile);
  EXPECT_EQ(S_OK, testModule.UnregisterServer(FALSE));

  ISupportErrorInfo* support = query<ISupportErrorInfo>(link, IID_ISupportErrorInfo);
  ASSERT_NE(nullptr, support);
  EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ITestLink));
  // S_FALSE is the normal answer for an interface without rich errors. It is a success code, so
  // callers must compare with S_OK.
  EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IDispatch));
  support->Release();
}

TEST_F(AtlDispatchTest, ClassInformationNamesTheClassAndItsDefaultEvents) {
  IProvideClassInfo2* classInfo = query<IProvideClassInfo2>(link, IID_IProvideClassInfo2);
  ASSERT_NE(nullptr, classInfo);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(S_OK, classInfo->GetClassInfo(&info));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  // GetClassInfo describes the coclass, unlike GetTypeInfo above, which describes the interface.
  EXPECT_EQ(TKIND_COCLASS, attr->typekind);
  EXPECT_EQ(CLSID_TestLink, attr->guid);
  info->ReleaseTypeAttr(attr);
  info->Release();

  GUID events = GUID_NULL;
  EXPECT_EQ(S_OK, classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
  EXPECT_EQ(DIID_ITestLinkEvents, events);
  EXPECT_EQ(E_INVALIDARG, classInfo->GetGUID(2, &events));
  EXPECT_EQ(E_POINTER, classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr));
  classInfo->Release();
}

TEST_F(AtlDispatchTest, ObjectSafetyKeepsWhatTheHostEnablesWithinOptionsThree) {
  IObjectSafety* safety = query<IObjectSafety>(link, IID_IObjectSafety);
  ASSERT_NE(nullptr, safety);
  // Both variables start at 9, a value neither result may have, so the checks show that the call
  // wrote them.
  DWORD supported = 9;
  DWORD enabled = 9;
  ASSERT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled));
  EXPECT_EQ(3u, supported);
  EXPECT_EQ(0u, enabled);

  EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                    INTERFACESAFE_FOR_UNTRUSTED_CALLER));
  // The first option argument is a mask of the bits to change and the second gives their new
  // values. This call clears only the data bit, so the caller bit set before it stays on;
  // replacing the whole value would have left 0.
  EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA, 0));
  safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
  EXPECT_EQ(INTERFACESAFE_FOR_UNTRUSTED_CALLER, enabled);

  EXPECT_EQ(E_FAIL, safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4)) << "an option not supported";
  EXPECT_EQ(E_NOINTERFACE, safety->SetInterfaceSafetyOptions(IID_IClassFactory, 1, 1));
  EXPECT_EQ(E_NOINTERFACE, safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled));
  EXPECT_EQ(0u, supported);
  // The options were set through IDispatch but are read here through ITestLink: one setting serves
  // the object, not one for each interface.
  safety->GetInterfaceSafetyOptions(IID_ITestLink, &supported, &enabled);
  EXPECT_EQ(INTERFACESAFE_FOR_UNTRUSTED_CALLER, enabled) << "unchanged by the refused requests";
  safety->Release();
}

}  // namespace
