/*
 * Follows a type library that a module carries as a resource, from registering the resource to
 * revoking it. The library is loaded by the module's file name, its keys are written, and it is
 * then found by LIBID through those keys. No table is registered directly.
 */
#include <gtest/gtest.h>

#include "platform/com/base/Utf8.h"
#include "platform/com/typeinfo/TypeLibTables.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "tests/platform/com/runtime/ComTest.h"
#include "tests/platform/com/typeinfo/TestLink.h"

namespace {

using TypeLibResourceTest = ComTest;

TEST_F(TypeLibResourceTest, LoadsAndRegistersTheTypeLibraryAModuleCarries) {
  const HMODULE module = LoadLibraryA(KV_COM_TEST_SERVER);
  ASSERT_NE(0u, module);
  // The entry's data is the table itself, under type "TYPELIB" and id 1.
  const KvResourceEntry resources[] = {{"TYPELIB", MAKEINTRESOURCEA(1), &kTestLinkLibrary, sizeof kTestLinkLibrary}};
  ASSERT_EQ(TRUE, kvRegisterModuleResources(module, resources, 1));
  char path[4096] = {};
  ASSERT_NE(0u, GetModuleFileNameA(module, path, sizeof path));
  const std::u16string file = kvcom::fromUtf8(path);
  EXPECT_TRUE(kvcom::isDispatchInterface(IID_ITestLink)) << "proxies know the module's interfaces";

  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, LoadTypeLib(file.c_str(), &lib));
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
  EXPECT_EQ(LIBID_TestLink, attr->guid);
  lib->ReleaseTLibAttr(attr);
  EXPECT_EQ(S_OK, RegisterTypeLib(lib, file.c_str(), nullptr));
  lib->Release();

  ITypeLib* registered = nullptr;
  EXPECT_EQ(S_OK, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &registered)) << "found through the registered path";
  if (registered != nullptr) {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(S_OK, registered->GetTypeInfoOfGuid(IID_ITestLink, &info));
    if (info != nullptr) info->Release();
    registered->Release();
  }
  EXPECT_EQ(S_OK, UnRegisterTypeLib(LIBID_TestLink, 1, 0, 0, SYS_WIN32));
  // The module still carries the resource here, so this failure shows that finding it by LIBID
  // depends on the keys.
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &registered));

  // Revoked while the module is still loaded, so that the failing load below is due to the lost
  // resource and not to a missing module.
  kvRevokeModuleResources(module);
  EXPECT_FALSE(kvcom::isDispatchInterface(IID_ITestLink));
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(file.c_str(), &lib)) << "without the resource the module has none";
  FreeLibrary(module);
}

}  // namespace
