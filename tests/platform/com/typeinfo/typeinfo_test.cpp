/*
 * Reads the test tables back through ITypeLib and ITypeInfo, the way a host learns about a
 * control. The fixture registers the library, loads it by id and version, and keeps the type
 * information of the interface and the class for the tests. These compare names, attributes,
 * function descriptions and help texts with the table rows, and follow the class to its events.
 * The last two check lifetimes and call a member through the type information.
 */
#include "platform/com/typeinfo/typeinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/typeinfo/typelib.h"
#include "tests/platform/com/automation/VariantValues.h"
#include "tests/platform/com/runtime/ComTest.h"
#include "tests/platform/com/typeinfo/TestLink.h"

namespace {

// The test library, loaded by LIBID; linkInfo and classInfo are its interface and its class.
class TypeInfoTest : public ComTest {
 protected:
  // Registration must come first, since LoadRegTypeLib can find the library only once its table is
  // known.
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestLinkLibrary));
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TestLink, 1, 0, LOCALE_USER_DEFAULT, &lib));
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_ITestLink, &linkInfo));
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(CLSID_TestLink, &classInfo));
  }
  void TearDown() override {
    // Null is normal here: an ASSERT in SetUp may have failed, or a test may have released a
    // pointer itself. The table is revoked afterwards, when the fixture no longer holds anything
    // made from it.
    for (IUnknown* object : std::initializer_list<IUnknown*>{classInfo, linkInfo, lib})
      if (object != nullptr) object->Release();
    kvcom::RevokeTypeLibTable(kTestLinkLibrary);
    ComTest::TearDown();
  }

  // Returns the member's name followed by those of its parameters, at most capacity of them; the
  // array limits that to 20. The BSTRs passed back belong to the caller, so each is freed once
  // copied.
  static std::vector<std::u16string> namesOf(ITypeInfo* info, MEMBERID member, UINT capacity = 20) {
    BSTR names[20] = {};
    UINT count = 99;
    EXPECT_EQ(S_OK, info->GetNames(member, names, capacity, &count));
    std::vector<std::u16string> found;
    for (UINT i = 0; i < count; ++i) {
      found.emplace_back(names[i]);
      SysFreeString(names[i]);
    }
    return found;
  }

  ITypeLib* lib = nullptr;
  ITypeInfo* linkInfo = nullptr;
  ITypeInfo* classInfo = nullptr;
};

using Names = std::vector<std::u16string>;

TEST_F(TypeInfoTest, NamesAMemberAndItsParameters) {
  EXPECT_EQ((Names{u"Connect", u"bstrServer", u"lPort"}), namesOf(linkInfo, 1));
  // With room for two of the three names the call still succeeds and gives the first two.
  EXPECT_EQ((Names{u"Connect", u"bstrServer"}), namesOf(linkInfo, 1, 2));
  EXPECT_EQ((Names{u"Port"}), namesOf(linkInfo, 2)) << "the property's first entry is its get";
  EXPECT_EQ((Names{u"Connect", u"bstrServer", u"lPort"}), namesOf(classInfo, 1)) << "through the default interface";
  BSTR name;
  UINT count = 5;
  // The count starts at 5 to show that a failed lookup resets it to 0.
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, linkInfo->GetNames(42, &name, 1, &count));
  EXPECT_EQ(0u, count);

  MEMBERID ids[2];
  LPOLESTR asked[] = {const_cast<LPOLESTR>(u"connect"), const_cast<LPOLESTR>(u"LPORT")};
  EXPECT_EQ(S_OK, classInfo->GetIDsOfNames(asked, 2, ids));
  // The two equal numbers differ in meaning: the first is the dispatch id of Connect, the second
  // the position of lPort.
  EXPECT_EQ(1, ids[0]);
  EXPECT_EQ(1, ids[1]);
}

TEST_F(TypeInfoTest, DescribesTheInterfaceInItsDispatchForm) {
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, linkInfo->GetTypeAttr(&attr));
  EXPECT_EQ(IID_ITestLink, attr->guid);
  // A dual interface is reported as a dispatch type; the FDUAL flag is what sets it apart from a
  // pure dispinterface.
  EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
  // Each table row counts as a function, so a property with get and put counts twice.
  EXPECT_EQ(std::size(kTestLinkMembers), attr->cFuncs);
  EXPECT_EQ(TYPEFLAG_FDUAL, attr->wTypeFlags & TYPEFLAG_FDUAL);
  // The interface table has no version field; the value agrees with the major version of the
  // library.
  EXPECT_EQ(1, attr->wMajorVerNum);
  linkInfo->ReleaseTypeAttr(attr);

  // The index is the row in kTestLinkMembers and memid is its dispatch id, so rows 1 and 2 are the
  // get and put of id 2. The result is the value a script receives, not the HRESULT of the C++
  // method.
  const struct {
    UINT index;
    MEMBERID memid;
    INVOKEKIND kind;
    std::vector<VARTYPE> params;
    VARTYPE result;
  } cases[] = {
      {0, 1, INVOKE_FUNC, {VT_BSTR, VT_I4}, VT_I4},  {1, 2, INVOKE_PROPERTYGET, {}, VT_I4},
      {2, 2, INVOKE_PROPERTYPUT, {VT_I4}, VT_VOID},  {6, 5, INVOKE_FUNC, {VT_PTR}, VT_VOID},
      {7, 6, INVOKE_FUNC, {VT_VARIANT}, VT_VARIANT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(S_OK, linkInfo->GetFuncDesc(c.index, &desc));
    EXPECT_EQ(c.memid, desc->memid);
    EXPECT_EQ(FUNC_DISPATCH, desc->funckind);
    EXPECT_EQ(c.kind, desc->invkind);
    // Must stop the test on a mismatch, because the loop below indexes the parameter array by the
    // expected size.
    ASSERT_EQ(c.params.size(), static_cast<size_t>(desc->cParams));
    for (size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(c.params[i], desc->lprgelemdescParam[i].tdesc.vt);
    EXPECT_EQ(c.result, desc->elemdescFunc.tdesc.vt);
    linkInfo->ReleaseFuncDesc(desc);
  }
  FUNCDESC* byReference = nullptr;
  ASSERT_EQ(S_OK, linkInfo->GetFuncDesc(6, &byReference));
  // VT_PTR says only that the parameter is a pointer; the type behind it is one step further, in
  // lptdesc. Both direction flags are set because a by-reference argument is read and written.
  EXPECT_EQ(VT_I4, byReference->lprgelemdescParam[0].tdesc.lptdesc->vt);
  EXPECT_EQ(PARAMFLAG_FIN | PARAMFLAG_FOUT, byReference->lprgelemdescParam[0].paramdesc.wParamFlags);
  linkInfo->ReleaseFuncDesc(byReference);
  FUNCDESC* none = nullptr;
  // The row count is the first index past the end.
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, linkInfo->GetFuncDesc(std::size(kTestLinkMembers), &none));
}

TEST_F(TypeInfoTest, LeadsFromTheClassToItsDefaultEventInterface) {
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, classInfo->GetTypeAttr(&attr));
  EXPECT_EQ(TKIND_COCLASS, attr->typekind);
  // Copied out because attr must not be used after its release, and the loop still needs the
  // number.
  const WORD implemented = attr->cImplTypes;
  classInfo->ReleaseTypeAttr(attr);
  ASSERT_EQ(2, implemented);

  GUID source = GUID_NULL;
  for (UINT i = 0; i < implemented; ++i) {
    INT flags = 0;
    ASSERT_EQ(S_OK, classInfo->GetImplTypeFlags(i, &flags));
    // Compares the whole value, so the default interface, which has FDEFAULT alone, is skipped.
    if (flags != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) continue;
    HREFTYPE ref = 0;
    ITypeInfo* events = nullptr;
    // The way to the event interface has two steps: the index gives a reference handle, and the
    // handle gives the type information.
    ASSERT_EQ(S_OK, classInfo->GetRefTypeOfImplType(i, &ref));
    ASSERT_EQ(S_OK, classInfo->GetRefTypeInfo(ref, &events));
    ASSERT_EQ(S_OK, events->GetTypeAttr(&attr));
    source = attr->guid;
    events->ReleaseTypeAttr(attr);
    MEMBERID ids[1];
    LPOLESTR name = const_cast<LPOLESTR>(u"LinkDown");
    EXPECT_EQ(S_OK, events->GetIDsOfNames(&name, 1, ids));
    EXPECT_EQ(2, ids[0]);
    events->Release();
  }
  // Still GUID_NULL if no entry had both flags, so a missing event interface fails here.
  EXPECT_EQ(DIID_ITestLinkEvents, source);
  INT flags;
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, classInfo->GetImplTypeFlags(2, &flags));
}

TEST_F(TypeInfoTest, DocumentsTypesMembersAndTheLibrary) {
  // MEMBERID_NIL asks about the type itself, other ids about a member. For id 2 both rows carry
  // the same text, so it does not matter which one answers.
  const struct {
    ITypeInfo* info;
    MEMBERID member;
    const char16_t* name;
    const char16_t* help;
  } cases[] = {
      {linkInfo, MEMBERID_NIL, u"ITestLink", u"Test link control"},
      {linkInfo, 2, u"Port", u"The server port"},
      {linkInfo, 3, u"Name", nullptr},
      {classInfo, MEMBERID_NIL, u"TestLink", u"TestLink Class"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kvcom::toUtf8(c.name));
    BSTR name = nullptr;
    BSTR help = nullptr;
    ASSERT_EQ(S_OK, c.info->GetDocumentation(c.member, &name, &help, nullptr, nullptr));
    EXPECT_EQ(std::u16string(c.name), name);
    // An absent help text is compared as "(none)", so null is not confused with an empty string.
    EXPECT_EQ(c.help == nullptr ? std::u16string(u"(none)") : c.help, help == nullptr ? u"(none)" : help);
    SysFreeString(name);
    SysFreeString(help);
  }
  BSTR name = nullptr;
  // The index -1 asks for the library itself instead of one of its types.
  ASSERT_EQ(S_OK, lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"TestLinkLib"), name);
  SysFreeString(name);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, linkInfo->GetDocumentation(77, &name, nullptr, nullptr, nullptr));
}

TEST_F(TypeInfoTest, ListsTheLibrarysTypes) {
  ASSERT_EQ(3u, lib->GetTypeInfoCount());
  // Follows the library's order: the two interfaces, then the class.
  const TYPEKIND expected[] = {TKIND_DISPATCH, TKIND_DISPATCH, TKIND_COCLASS};
  for (UINT i = 0; i < 3; ++i) {
    TYPEKIND kind;
    ASSERT_EQ(S_OK, lib->GetTypeInfoType(i, &kind));
    EXPECT_EQ(expected[i], kind);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfo(i, &info));
    ITypeLib* containing = nullptr;
    UINT index = 99;
    ASSERT_EQ(S_OK, info->GetContainingTypeLib(&containing, &index));
    // Each type must lead back to the very library object that was loaded, and to its own index.
    // The pointer received is a separate reference and is released below.
    EXPECT_EQ(lib, containing);
    EXPECT_EQ(i, index);
    containing->Release();
    info->Release();
  }
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
  EXPECT_EQ(LIBID_TestLink, attr->guid);
  EXPECT_EQ(1, attr->wMajorVerNum);
  EXPECT_EQ(0, attr->wMinorVerNum);
  lib->ReleaseTLibAttr(attr);
  // A non-null start value that is never followed; the check below shows that the failed lookup
  // set it to null. ITestLink derives from IDispatch, but the library has no entry for it.
  ITypeInfo* missing = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib->GetTypeInfoOfGuid(IID_IDispatch, &missing));
  EXPECT_EQ(nullptr, missing);
}

TEST_F(TypeInfoTest, TypeInformationKeepsItsLibraryAlive) {
  ITypeInfo* events = nullptr;
  ASSERT_EQ(S_OK, lib->GetTypeInfo(1, &events));
  // The event information must stay usable after this reference is gone. The pointers are set to
  // null so that TearDown does not release them again.
  lib->Release();
  lib = nullptr;
  classInfo->Release();
  classInfo = nullptr;
  BSTR name = nullptr;
  ASSERT_EQ(S_OK, events->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"_ITestLinkEvents"), name);
  SysFreeString(name);
  events->Release();
}

TEST_F(TypeInfoTest, InvokesThroughTheInterfaceInformation) {
  TestLink* const link = new TestLink;
  using namespace testvalues;
  VARIANT args[] = {i4(5), text(u"four")};  // reversed: lPort, bstrServer
  DISPPARAMS params = {args, nullptr, 2, 0};
  Owned result;
  // ITypeInfo::Invoke takes the instance as an untyped pointer, so the cast has to pick the
  // interface that linkInfo describes.
  EXPECT_EQ(S_OK,
            linkInfo->Invoke(static_cast<ITestLink*>(link), 1, DISPATCH_METHOD, &params, &result.v, nullptr, nullptr));
  // The port 5 plus the four letters of the server name.
  EXPECT_EQ("VT_I4 9", describe(result.v));
  // Invoke leaves the arguments to the caller, so the string made for the call is freed here.
  for (VARIANT& arg : args) VariantClear(&arg);
  link->Release();
}

}  // namespace
