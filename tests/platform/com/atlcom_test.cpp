/*
 * Exercises the object, class factory and module side of the COM support through a small test
 * class. The fixture supplies newLink, query and the lock count taken before each test, and
 * CAtlLink exposes counters for its final construct and release steps. Each test makes an object,
 * directly or through the module's class object, and then checks return codes, reference counts
 * and the module's lock count together. The lock count ties them: objects and server locks both
 * hold the module, so what a test takes it must give back before expecting the count to return.
 */
#include "platform/com/atlcom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/platform/com/AtlTest.h"

CComModule testModule;

namespace {

bool classKeyExists(const char16_t* path) {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

using AtlObjectTest = AtlTest;

// The table lists both sides of the map, since an object that answered too much would pass a test
// of supported interfaces alone. IConnectionPoint and the event interface are refused because they
// belong to the connection point or to the sink, not to the object.
TEST_F(AtlObjectTest, QueryInterfaceAnswersExactlyTheInterfaceMap) {
  ITestLink* const link = newLink();
  ASSERT_NE(nullptr, link);
  IUnknown* identity = query<IUnknown>(link, IID_IUnknown);
  ASSERT_NE(nullptr, identity);
  const struct {
    const char* name;
    IID iid;
    bool answered;
  } cases[] = {
      {"ITestLink", IID_ITestLink, true},
      {"IDispatch", IID_IDispatch, true},
      {"IProvideClassInfo", IID_IProvideClassInfo, true},
      {"IProvideClassInfo2", IID_IProvideClassInfo2, true},
      {"ISupportErrorInfo", IID_ISupportErrorInfo, true},
      {"IObjectSafety", IID_IObjectSafety, true},
      {"IConnectionPointContainer", IID_IConnectionPointContainer, true},
      {"IConnectionPoint", IID_IConnectionPoint, false},
      {"IClassFactory", IID_IClassFactory, false},
      {"IPropertyNotifySink", IID_IPropertyNotifySink, false},
      {"event interface", DIID_ITestLinkEvents, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IUnknown* answered = query<IUnknown>(link, c.iid);
    EXPECT_EQ(c.answered, answered != nullptr);
    if (answered == nullptr) continue;
    // COM identity is judged by the IUnknown pointer alone, so the way back from each answered
    // interface has to give the same address.
    IUnknown* again = query<IUnknown>(answered, IID_IUnknown);
    EXPECT_EQ(identity, again) << "every interface leads to one identity";
    again->Release();
    answered->Release();
  }
  // Starting from a non-null value makes the later null check meaningful: it passes only if the
  // refused call cleared the pointer itself.
  void* out = &out;
  EXPECT_EQ(E_NOINTERFACE, link->QueryInterface(IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_POINTER, link->QueryInterface(IID_IUnknown, nullptr));
  identity->Release();
  link->Release();
}

TEST_F(AtlObjectTest, LifecycleRunsFinalStepsOnceAndCountsAsALock) {
  ITestLink* const link = newLink();
  ASSERT_NE(nullptr, link);
  EXPECT_EQ(1, CAtlLink::finalConstructs);
  // The object holds one module lock from its creation until its last Release, so the extra AddRef
  // and Release below leave the lock count alone.
  EXPECT_EQ(locksBefore + 1, testModule.GetLockCount());
  EXPECT_EQ(2u, link->AddRef());
  EXPECT_EQ(1u, link->Release());
  EXPECT_EQ(0, CAtlLink::finalReleases);
  EXPECT_EQ(0u, link->Release());
  EXPECT_EQ(1, CAtlLink::finalReleases);
  EXPECT_EQ(locksBefore, testModule.GetLockCount());
}

TEST_F(AtlObjectTest, FailedFinalConstructLeavesNothingAlive) {
  CAtlLink::finalConstructResult = E_OUTOFMEMORY;
  void* out = &out;
  // The result of the final construct step reaches the caller unchanged, and the half-made object
  // gives back its module lock.
  EXPECT_EQ(E_OUTOFMEMORY, CAtlLink::CreateInstance(nullptr, IID_ITestLink, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(locksBefore, testModule.GetLockCount());
}

TEST_F(AtlObjectTest, CreationRefusesAggregationAndUnknownInterfaces) {
  ITestLink* const outer = newLink();
  void* out = &out;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CAtlLink::CreateInstance(outer, IID_IUnknown, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_NOINTERFACE, CAtlLink::CreateInstance(nullptr, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  // The outer object is still alive here, so the single final release can only come from the
  // object built and dropped by the second call.
  EXPECT_EQ(1, CAtlLink::finalReleases) << "the object made for an unknown interface is gone";
  outer->Release();
}

TEST_F(AtlObjectTest, ClassFactoryRoundTripKeepsTheModuleUntilAllIsReleased) {
  EXPECT_EQ(S_OK, testModule.DllCanUnloadNow());
  void* out = &out;
  EXPECT_EQ(
      CLASS_E_CLASSNOTAVAILABLE,
      testModule.GetClassObject(kvcom::guidOf("{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}"), IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, testModule.GetClassObject(CLSID_TestLink, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_FALSE, testModule.DllCanUnloadNow()) << "a class object held keeps the library";

  ITestLink* link = nullptr;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITestLink, reinterpret_cast<void**>(&link)));
  LONG port = 0;
  EXPECT_EQ(S_OK, link->put_Port(31337));
  EXPECT_EQ(S_OK, link->get_Port(&port));
  EXPECT_EQ(31337, port);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(link, IID_IUnknown, &out));

  // The three holds are then removed one by one: first the factory, next the object, and last the
  // server lock. Each S_FALSE therefore shows that the remaining holds are enough on their own.
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(S_FALSE, testModule.DllCanUnloadNow()) << "an object alive";
  link->Release();
  EXPECT_EQ(S_FALSE, testModule.DllCanUnloadNow()) << "a server lock";
  // The first factory pointer is gone, so a new class object is fetched to undo the lock. This
  // works because the lock count belongs to the module and not to one factory.
  ASSERT_EQ(S_OK, testModule.GetClassObject(CLSID_TestLink, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(S_OK, testModule.DllCanUnloadNow());
}

TEST_F(AtlObjectTest, RegistrationWritesClassAndTypeLibraryKeysAndRemovesThem) {
  const char16_t typeLibKey[] = u"TypeLib\\{A31B7800-5755-4447-B5F1-2CDE07A34C04}\\1.0";
  ASSERT_EQ(S_OK, testModule.RegisterServer());
  EXPECT_TRUE(classKeyExists(kAtlLinkClassKey));
  EXPECT_TRUE(classKeyExists(typeLibKey));
  ASSERT_EQ(S_OK, testModule.RegisterServer()) << "registering twice";
  EXPECT_EQ(S_OK, testModule.UnregisterServer());
  EXPECT_FALSE(classKeyExists(kAtlLinkClassKey));
  EXPECT_FALSE(classKeyExists(typeLibKey));
  // Removing the class must stop at its own key; the shared CLSID parent stays.
  EXPECT_TRUE(classKeyExists(u"CLSID"));
}

// A class factory counts in the multithreaded model: references taken and dropped on several
// threads at once leave exactly the creator's.
TEST_F(AtlObjectTest, MultithreadedModelCountsReferencesAtomically) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, testModule.GetClassObject(CLSID_TestLink, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([factory] {
      for (int i = 0; i < 20000; ++i) {
        factory->AddRef();
        factory->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // After 4 threads with 20000 pairs each, AddRef answers 2: the creator's reference plus this
  // one. A lost update would show as another number.
  EXPECT_EQ(2u, factory->AddRef());
  factory->Release();
  EXPECT_EQ(0u, factory->Release());
}

}  // namespace
