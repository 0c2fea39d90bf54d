/*
 * Checks how classes are found through the registry, loaded as in-process servers, unloaded again
 * and refused, with one class of the test server as the main subject. Before a test runs, the
 * fixture writes that class's keys; the test then creates objects through create and changes the
 * server's total through add. The total starts again with a new load, so its value shows whether
 * two objects share one. The count of loaded servers is the other measure; it falls to 0 once
 * objects and locks are gone and CoFreeUnusedLibraries has run.
 */
#include "platform/com/runtime/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/base/taskmem.h"
#include "platform/com/runtime/stream.h"
#include "tests/platform/com/runtime/ComTest.h"
#include "tests/platform/com/runtime/TestServerObject.h"

namespace {

// The test server registered as an in-process server of CLSID_TestCounter, with its ProgID.
class ActivationTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    registerServer(kvcom::fromUtf8(KV_COM_TEST_SERVER));
    ASSERT_EQ(ERROR_SUCCESS,
              kvcom::writeRegistryText(HKEY_CLASSES_ROOT, std::u16string(kTestCounterProgId) + u"\\CLSID",
                                       kvcom::guidText(CLSID_TestCounter)));
    ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, classKey() + u"\\ProgID", kTestCounterProgId));
  }

  static std::u16string classKey() { return u"CLSID\\" + kvcom::guidText(CLSID_TestCounter); }
  // Overwrites a path registered before, which lets a test point the class at another library
  // halfway through.
  static void registerServer(const std::u16string& path) {
    ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, classKey() + u"\\InprocServer32", path));
  }

  // A failed creation is reported but does not stop the test. The caller owns the returned
  // reference.
  static ITestCounter* create(REFCLSID clsid = CLSID_TestCounter) {
    ITestCounter* counter = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                                     reinterpret_cast<void**>(&counter)));
    return counter;
  }
  static LONG add(ITestCounter* counter, LONG amount) {
    LONG total = 0;
    EXPECT_EQ(S_OK, counter->Add(amount, &total));
    return total;
  }
};

TEST_F(ActivationTest, CreatesObjectsOfOneLoadedServer) {
  ITestCounter* const first = create();
  ASSERT_NE(nullptr, first);
  ITestCounter* const second = create();
  ASSERT_NE(nullptr, second);
  // The total runs on across objects: 0 + 2 = 2 through the first, then 2 + 3 = 5 through the
  // second. Separate loads would give 3 for the second.
  EXPECT_EQ(2, add(first, 2));
  EXPECT_EQ(5, add(second, 3)) << "both objects live in the same load of the server";
  EXPECT_EQ(1u, kvtest::loadedInprocServerCount());
  first->Release();
  second->Release();
}

TEST_F(ActivationTest, FindsTheClassOfAProgIdAndBack) {
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(S_OK, CLSIDFromProgID(kTestCounterProgId, &clsid));
  EXPECT_EQ(CLSID_TestCounter, clsid);
  ITestCounter* const counter = create(clsid);
  ASSERT_NE(nullptr, counter);
  counter->Release();
  LPOLESTR progId = nullptr;
  ASSERT_EQ(S_OK, ProgIDFromCLSID(CLSID_TestCounter, &progId));
  EXPECT_EQ(std::u16string(kTestCounterProgId), progId);
  CoTaskMemFree(progId);
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"KvTest.Missing", &clsid));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, ProgIDFromCLSID(CLSID_KvMemoryStream, &progId));
}

TEST_F(ActivationTest, FreesAServerOnlyWhenItCanUnload) {
  ITestCounter* counter = create();
  EXPECT_EQ(1, add(counter, 1));
  CoFreeUnusedLibraries();
  EXPECT_EQ(1u, kvtest::loadedInprocServerCount()) << "an object lives";

  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  // The lock is held on the server, not on this factory object, so it still counts after the
  // factory and the counter are released.
  factory->LockServer(TRUE);
  factory->Release();
  counter->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(1u, kvtest::loadedInprocServerCount()) << "the server is locked";

  // The first factory is gone, so another one is fetched to undo the lock; with neither object nor
  // lock left, the server can unload.
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  factory->LockServer(FALSE);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(0u, kvtest::loadedInprocServerCount());

  counter = create();
  EXPECT_EQ(1, add(counter, 1)) << "a new load of the server starts again";
  counter->Release();
}

TEST_F(ActivationTest, ReportsClassesThatCannotBeCreated) {
  constexpr CLSID kUnregistered = kvcom::guidOf("{00000000-1111-2222-3333-444444444444}");
  // Starts non-null so that the check for null below proves that the failed call cleared it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kUnregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object));
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IStream, &object));
  CountingObject* const outer = new CountingObject;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_TestCounter, outer, CLSCTX_ALL, IID_IUnknown, &object));
  outer->Release();
  // The two calls before this one got as far as the server, so it is unloaded here; otherwise the
  // loop's counts of 0 would fail.
  CoFreeUnusedLibraries();

  // The first path names no file; the second is the maths library, which loads but does not export
  // the function that hands out class objects.
  const struct {
    const char16_t* path;
    HRESULT hr;
  } servers[] = {{u"/no/such/server.so", CO_E_DLLNOTFOUND}, {u"libm.so.6", CO_E_ERRORINDLL}};
  for (const auto& server : servers) {
    SCOPED_TRACE(kvcom::toUtf8(server.path));
    registerServer(server.path);
    EXPECT_EQ(server.hr, CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    EXPECT_EQ(0u, kvtest::loadedInprocServerCount());
  }
  // With the working path restored, a second class is pointed at the same server, which loads but
  // does not offer that class.
  registerServer(kvcom::fromUtf8(KV_COM_TEST_SERVER));
  ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT,
                                                    u"CLSID\\" + kvcom::guidText(kUnregistered) + u"\\InprocServer32",
                                                    kvcom::fromUtf8(KV_COM_TEST_SERVER)));
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            CoCreateInstance(kUnregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
}

// No key is written for this class, and the count of 0 at the end shows that no server library was
// loaded for it.
TEST_F(ActivationTest, CreatesTheBuiltInMemoryStream) {
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KvMemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IStream,
                                   reinterpret_cast<void**>(&stream)));
  ULONG written = 0;
  EXPECT_EQ(S_OK, stream->Write("abc", 3, &written));
  EXPECT_EQ(3u, written);
  stream->Release();
  EXPECT_EQ(0u, kvtest::loadedInprocServerCount());
}

TEST_F(ActivationTest, NeedsAThreadInAnApartment) {
  HRESULT outside = S_OK;
  HRESULT first = S_OK;
  HRESULT again = S_OK;
  HRESULT otherKind = S_OK;
  std::thread([&] {
    void* object = nullptr;
    outside = CoCreateInstance(CLSID_KvMemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IStream, &object);
    // The first two calls succeed and must each be balanced; the third fails and adds nothing, so
    // two calls of CoUninitialize leave the apartment.
    first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    otherKind = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one too many: ignored
  }).join();
  EXPECT_EQ(CO_E_NOTINITIALIZED, outside);
  EXPECT_EQ(S_OK, first);
  EXPECT_EQ(S_FALSE, again);
  EXPECT_EQ(RPC_E_CHANGED_MODE, otherKind);
  // S_FALSE still counts as an entry, so the call below gives back this one and leaves SetUp's in
  // place.
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr)) << "this thread entered in SetUp";
  CoUninitialize();
}

}  // namespace
