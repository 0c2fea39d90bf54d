/*
 * Checks the ways a type library is found: from a table registered in the process, by a module's
 * path and through registry keys. The tests add and remove kTestLinkLibrary around calls to
 * LoadTypeLib, LoadRegTypeLib and RegisterTypeLib, and the result codes tell which step failed.
 */
#include "platform/com/typeinfo/typelib.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/kernel/module.h"
#include "tests/platform/com/runtime/ComTest.h"
#include "tests/platform/com/typeinfo/TestLink.h"

namespace {

using TypeLibTest = ComTest;

const std::u16string kVersionKey = u"TypeLib\\{A31B7800-5755-4447-B5F1-2CDE07A34C04}\\1.0";

std::optional<std::u16string> classesText(const std::u16string& path) {
  return kvcom::readRegistryText(HKEY_CLASSES_ROOT, path);
}

// The handle is used as a plain value, so it can still be asked about after FreeLibrary; a zero
// length means that it no longer names a loaded module.
bool moduleLoaded(HMODULE module) {
  char path[4096];
  return GetModuleFileNameA(module, path, sizeof path) != 0;
}

TEST_F(TypeLibTest, LoadsAKnownTableByLibidAndVersion) {
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestLinkLibrary));
  EXPECT_EQ(E_INVALIDARG, kvcom::RegisterTypeLibTable(0, kTestLinkLibrary));
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &lib));
  EXPECT_EQ(3u, lib->GetTypeInfoCount());
  lib->Release();
  // The version must match 1.0: neither a higher minor, another major nor 0.0 falls back to it.
  for (const auto& [major, minor] : {std::pair<WORD, WORD>{1, 1}, {2, 0}, {0, 0}}) {
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_TestLink, major, minor, 0, &lib));
    // lib still held the released pointer from the load above, so null here shows that a failed
    // load clears it.
    EXPECT_EQ(nullptr, lib);
  }
  kvcom::RevokeTypeLibTable(kTestLinkLibrary);
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &lib));
}

TEST_F(TypeLibTest, RegistersAndUnregistersItsKeys) {
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kTestLinkLibrary));
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &lib));
  ASSERT_EQ(S_OK, RegisterTypeLib(lib, u"/opt/kv/lib/libTestLink.so", nullptr));
  ASSERT_EQ(S_OK, RegisterTypeLib(lib, u"/opt/kv/lib/libTestLink.so", nullptr)) << "twice";
  lib->Release();
  // The table goes before the keys are read, which shows that they outlive it.
  kvcom::RevokeTypeLibTable(kTestLinkLibrary);

  EXPECT_EQ(u"Test link 1.0 Type Library", classesText(kVersionKey));
  EXPECT_EQ(u"0", classesText(kVersionKey + u"\\FLAGS"));
  EXPECT_EQ(u"/opt/kv/lib/libTestLink.so", classesText(kVersionKey + u"\\0\\win32"));
  // No help directory was passed, so the key gets the directory part of the library's path.
  EXPECT_EQ(u"/opt/kv/lib", classesText(kVersionKey + u"\\HELPDIR"));

  ASSERT_EQ(S_OK, UnRegisterTypeLib(LIBID_TestLink, 1, 0, 0, SYS_WIN32));
  EXPECT_EQ(std::nullopt, classesText(kVersionKey));
  // Unregistering also removes the parents it leaves empty, up to the LIBID's own key.
  EXPECT_FALSE(kvcom::hasSubKeys(HKEY_CLASSES_ROOT, u"TypeLib"));
  EXPECT_EQ(TYPE_E_REGISTRYACCESS, UnRegisterTypeLib(LIBID_TestLink, 1, 0, 0, SYS_WIN32));
}

TEST_F(TypeLibTest, LoadsTheTableOfAModuleByItsPathAndKeepsTheModuleLoaded) {
  const HMODULE server = LoadLibraryA(KV_COM_TEST_SERVER);
  ASSERT_NE(0u, server);
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(server, kTestLinkLibrary));  // as the module's attach would
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, LoadTypeLib(kvcom::fromUtf8(KV_COM_TEST_SERVER).c_str(), &lib));
  EXPECT_EQ(3u, lib->GetTypeInfoCount());
  ITypeLib* byLibid = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &byLibid));
  // From here just the two library objects keep the module loaded; the test has given up its table
  // and its own reference.
  kvcom::RevokeTypeLibTable(kTestLinkLibrary);
  FreeLibrary(server);
  EXPECT_TRUE(moduleLoaded(server)) << "the libraries hold it";
  lib->Release();
  EXPECT_TRUE(moduleLoaded(server));
  byLibid->Release();
  EXPECT_FALSE(moduleLoaded(server));
}

TEST_F(TypeLibTest, FailsForAModuleWithoutATable) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(kvcom::fromUtf8(KV_COM_TEST_SERVER).c_str(), &lib));
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(u"/no/such/library.so", &lib));
  EXPECT_EQ(nullptr, lib);

  // With this key the LIBID leads to a real module, so the error changes from "not registered" to
  // "cannot load".
  ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, kVersionKey + u"\\0\\win32",
                                                    kvcom::fromUtf8(KV_COM_TEST_SERVER)));
  EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadRegTypeLib(LIBID_TestLink, 1, 0, 0, &lib)) << "through the registered path";
}

}  // namespace
