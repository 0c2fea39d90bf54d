// AtlTest.h - the fixture of the framework-template tests: the run-time fixture (ComTest.h), the
// test link's type library made known, and the test binary's module with its object map.
#pragma once

#include "platform/com/atlmodule.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "tests/platform/com/AtlTestLink.h"
#include "tests/platform/com/runtime/ComTest.h"

inline constexpr kvcom::ObjectMapEntry kAtlTestObjectMap[] = {kvcom::objectMapEntry<CAtlLink>()};

// The test binary's module (defined in atlcom_test.cpp).
extern CComModule testModule;

// The module whose instance handle and resources the test binary's module borrows (an
// executable has no resources of its own).
inline const KvResourceEntry kAtlTestResources[] = {
    {"REGISTRY", MAKEINTRESOURCEA(101), kAtlLinkScript, sizeof kAtlLinkScript - 1}};

class AtlTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestLinkLibrary));
    instance = LoadLibraryA(KV_COM_TEST_SERVER);
    ASSERT_NE(0u, instance);
    ASSERT_EQ(TRUE, kvRegisterModuleResources(instance, kAtlTestResources, 1));
    testModule.Init(kAtlTestObjectMap, instance, &LIBID_TestLink);
    locksBefore = testModule.GetLockCount();
    CAtlLink::finalConstructs = 0;
    CAtlLink::finalReleases = 0;
    CAtlLink::finalConstructResult = S_OK;
  }
  void TearDown() override {
    EXPECT_EQ(locksBefore, testModule.GetLockCount()) << "a framework object or lock was not released";
    testModule.Term();
    kvRevokeModuleResources(instance);
    FreeLibrary(instance);
    kvcom::RevokeTypeLibTable(kTestLinkLibrary);
    ComTest::TearDown();
  }

  // A new test control asked for ITestLink.
  static ITestLink* newLink() {
    ITestLink* link = nullptr;
    EXPECT_EQ(S_OK, CAtlLink::CreateInstance(nullptr, IID_ITestLink, reinterpret_cast<void**>(&link)));
    return link;
  }

  template <class I>
  static I* query(IUnknown* object, REFIID iid) {
    I* result = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(&result))) ? result : nullptr;
  }

  LONG locksBefore = 0;
  HINSTANCE instance = 0;
};
