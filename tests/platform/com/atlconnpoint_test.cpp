/*
 * Checks the slot array that stores sinks, and then the connection points built on it. The array
 * tests use made-up pointers; the fixture connects recording sinks to a real control through its
 * event connection point. An Advise returns a cookie that names a slot, firing walks the slots in
 * order, and Unadvise empties one so that a later sink can take its place. Sinks write to the
 * fixture's shared log, and their reference counts show who still holds them.
 */
#include "platform/com/atlconnpoint.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/com/AtlTest.h"

namespace {

// Gives distinct non-null addresses for n above zero, such as 16 for 1 and 32 for 2. Nothing lives
// there, so the array may store and compare these values but must not call through them.
IUnknown* fake(uintptr_t n) { return reinterpret_cast<IUnknown*>(n * 16); }

TEST(CComDynamicUnkArray, GrowsOneFourThenDoublesAndNeverCompacts) {
  CComDynamicUnkArray slots;
  EXPECT_EQ(0, slots.GetSize());
  EXPECT_EQ(nullptr, slots.GetAt(0));
  // Zero is the answer for a refused value, which is why valid cookies start at 1.
  EXPECT_EQ(0u, slots.Add(nullptr));

  // Each step: the value added, the cookie it gets, the slot count after it.
  const struct {
    uintptr_t value;
    DWORD cookie;
    int size;
  } adds[] = {{1, 1, 1}, {2, 2, 4}, {3, 3, 4}, {4, 4, 4}, {5, 5, 8}};
  // A cookie is the slot index plus one. The fifth value finds all 4 slots taken, so the count
  // doubles to 8 and the value gets cookie 5.
  for (const auto& a : adds) {
    SCOPED_TRACE(a.value);
    EXPECT_EQ(a.cookie, slots.Add(fake(a.value)));
    EXPECT_EQ(a.size, slots.GetSize());
  }
  EXPECT_EQ(fake(1), slots.GetAt(0)) << "the inline value moved to the first slot";
  EXPECT_EQ(nullptr, slots.GetAt(5));
  EXPECT_EQ(nullptr, slots.GetAt(8));
  EXPECT_EQ(nullptr, slots.GetAt(-1));

  // Cookie 2 means index 1. The slot is emptied in place, so the third value stays at index 2 and
  // its cookie 3 remains valid.
  EXPECT_TRUE(slots.Remove(2));
  EXPECT_FALSE(slots.Remove(2));
  EXPECT_FALSE(slots.Remove(0));
  EXPECT_FALSE(slots.Remove(7)) << "an empty slot";
  EXPECT_FALSE(slots.Remove(9)) << "beyond the slots";
  EXPECT_EQ(8, slots.GetSize());
  EXPECT_EQ(nullptr, slots.GetAt(1));
  EXPECT_EQ(fake(3), slots.GetAt(2)) << "no compaction";
  EXPECT_EQ(2u, slots.Add(fake(6))) << "the first empty slot is filled";
  EXPECT_EQ(fake(6), slots.GetUnknown(2));
}

// Unlike the larger array above, which keeps its 8 slots after a removal, one that never grew past
// a single value returns to size 0 and starts again at cookie 1.
TEST(CComDynamicUnkArray, RemovingTheSingleValueDropsTheCountToZero) {
  CComDynamicUnkArray slots;
  EXPECT_EQ(1u, slots.Add(fake(1)));
  EXPECT_TRUE(slots.Remove(1));
  EXPECT_EQ(0, slots.GetSize());
  EXPECT_EQ(1u, slots.Add(fake(2)));
  EXPECT_EQ(1, slots.GetSize());
  EXPECT_EQ(fake(2), slots.GetAt(0));
}

class AtlConnectionPointTest : public AtlTest {
 protected:
  void SetUp() override {
    AtlTest::SetUp();
    link = newLink();
    ASSERT_NE(nullptr, link);
    IConnectionPointContainer* container = query<IConnectionPointContainer>(link, IID_IConnectionPointContainer);
    ASSERT_NE(nullptr, container);
    ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID_ITestLinkEvents, &point));
    container->Release();
  }
  // Both pointers are released without a null check, so a test that gives one up early has to put
  // a valid one back.
  void TearDown() override {
    point->Release();
    link->Release();
    AtlTest::TearDown();
  }

  // Reaches the class behind the interface to fire events, which ITestLink callers receive only
  // through the connection point.
  CAtlLink& control() { return *static_cast<CAtlLink*>(link); }

  DWORD advise(IUnknown* sink) {
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, point->Advise(sink, &cookie));
    return cookie;
  }

  ITestLink* link = nullptr;
  IConnectionPoint* point = nullptr;
  std::vector<ReceivedEvent> log;
};

TEST_F(AtlConnectionPointTest, EventsReachTheSinksInSlotOrderAcrossUnadvise) {
  control().fireLinkUp(0, 0);  // no sink: nothing is sent
  // This sink receives the event and returns E_FAIL; the sinks after it must still be called.
  auto* failing = new RecordingSink(1, log, E_FAIL);
  auto* second = new RecordingSink(2, log);
  auto* third = new RecordingSink(3, log);
  const DWORD c1 = advise(failing);
  const DWORD c2 = advise(second);
  const DWORD c3 = advise(third);
  control().fireLinkUp(10, 0);
  EXPECT_EQ(S_OK, point->Unadvise(c2));
  control().fireLinkUp(11, 0);
  auto* fourth = new RecordingSink(4, log);
  advise(fourth);  // takes the second slot
  control().fireLinkUp(12, 0);
  // In each entry the first number is the sink and the last is the value fired. At value 12 sink 4
  // comes before sink 3, because it took the slot that sink 2 left.
  const std::vector<ReceivedEvent> expected = {{1, 1, 10}, {2, 1, 10}, {3, 1, 10}, {1, 1, 11},
                                               {3, 1, 11}, {1, 1, 12}, {4, 1, 12}, {3, 1, 12}};
  EXPECT_EQ(expected, log);
  EXPECT_EQ(S_OK, point->Unadvise(c1));
  EXPECT_EQ(S_OK, point->Unadvise(c3));
  // One reference is the test's own from creation, so the point has dropped the one it took in
  // Advise.
  for (RecordingSink* sink : {failing, second, third}) EXPECT_EQ(1u, sink->references());
  EXPECT_EQ(2u, fourth->references()) << "held until the control goes";
  for (RecordingSink* sink : {failing, second, third, fourth}) sink->Release();
}

TEST_F(AtlConnectionPointTest, AdviseAndUnadviseRefuseBadRequests) {
  DWORD cookie = 99;
  EXPECT_EQ(E_POINTER, point->Advise(nullptr, &cookie));
  EXPECT_EQ(0u, cookie);
  auto* plain = new CountingObject(false);
  // The cookie is set to 99 again so that the zero below must come from this call and not from the
  // earlier refusal.
  cookie = 99;
  EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(plain, &cookie));
  EXPECT_EQ(0u, cookie);
  // A refused sink must not be kept: only the creator's reference is left.
  EXPECT_EQ(1u, plain->references());
  plain->Release();
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(0));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(5));
  auto* sink = new RecordingSink(1, log);
  cookie = advise(sink);
  EXPECT_NE(0u, cookie);
  EXPECT_EQ(S_OK, point->Unadvise(cookie));
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(cookie));
  sink->Release();
}

TEST_F(AtlConnectionPointTest, PointBelongsToItsContainer) {
  IID iid = GUID_NULL;
  EXPECT_EQ(S_OK, point->GetConnectionInterface(&iid));
  EXPECT_EQ(DIID_ITestLinkEvents, iid);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(S_OK, point->GetConnectionPointContainer(&container));
  IUnknown* identity = query<IUnknown>(link, IID_IUnknown);
  IUnknown* containerIdentity = query<IUnknown>(container, IID_IUnknown);
  EXPECT_EQ(identity, containerIdentity);
  IUnknown* pointIdentity = query<IUnknown>(point, IID_IUnknown);
  EXPECT_EQ(static_cast<IUnknown*>(point), pointIdentity) << "the point answers for itself";
  // The point has an identity of its own and does not pass queries on to the control; the
  // container is reached through GetConnectionPointContainer.
  EXPECT_EQ(nullptr, query<IUnknown>(point, IID_ITestLink));

  IConnectionPoint* missing = nullptr;
  EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_ITestLink, &missing));
  EXPECT_EQ(nullptr, missing);
  IConnectionPoint* notify = nullptr;
  ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_IPropertyNotifySink, &notify));
  EXPECT_NE(static_cast<IConnectionPoint*>(point), notify);

  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(S_OK, container->EnumConnectionPoints(&points));
  IConnectionPoint* listed[3] = {};
  ULONG fetched = 0;
  // Asking for 3 when the control has 2 points gives S_FALSE with the fetched count at 2, a
  // partial success whose references the caller owns.
  EXPECT_EQ(S_FALSE, points->Next(3, listed, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(static_cast<IConnectionPoint*>(point), listed[0]);
  EXPECT_EQ(notify, listed[1]);
  for (ULONG i = 0; i < fetched; ++i) listed[i]->Release();
  points->Release();

  for (IUnknown* held :
       {static_cast<IUnknown*>(notify), static_cast<IUnknown*>(container), identity, containerIdentity, pointIdentity})
    held->Release();
}

TEST_F(AtlConnectionPointTest, HeldPointKeepsItsControlAlive) {
  link->Release();
  link = nullptr;
  EXPECT_EQ(0, CAtlLink::finalReleases);
  EXPECT_EQ(locksBefore + 1, testModule.GetLockCount());
  auto* sink = new RecordingSink(1, log);
  advise(sink);
  // With the control's own interface already released, the point held the last reference. Dropping
  // it ends the control, which in turn releases the sink still connected.
  point->Release();
  point = nullptr;
  EXPECT_EQ(1, CAtlLink::finalReleases);
  EXPECT_EQ(1u, sink->references()) << "the control released its sinks";
  sink->Release();
  link = newLink();  // for TearDown
  IConnectionPointContainer* container = query<IConnectionPointContainer>(link, IID_IConnectionPointContainer);
  container->FindConnectionPoint(DIID_ITestLinkEvents, &point);
  container->Release();
}

TEST_F(AtlConnectionPointTest, EnumConnectionsSnapshotsSinksWithCookies) {
  auto* first = new RecordingSink(1, log);
  auto* second = new RecordingSink(2, log);
  const DWORD c1 = advise(first);
  const DWORD c2 = advise(second);
  IEnumConnections* connections = nullptr;
  ASSERT_EQ(S_OK, point->EnumConnections(&connections));
  // The sink is disconnected but still listed, so the enumerator must hold its own reference to
  // it, taken when it was made.
  EXPECT_EQ(S_OK, point->Unadvise(c1));  // the snapshot keeps it

  CONNECTDATA record = {};
  ASSERT_EQ(S_OK, connections->Next(1, &record, nullptr));
  EXPECT_EQ(c1, record.dwCookie);
  EXPECT_EQ(static_cast<IUnknown*>(static_cast<IDispatch*>(first)), record.pUnk);
  record.pUnk->Release();
  IEnumConnections* clone = nullptr;
  ASSERT_EQ(S_OK, connections->Clone(&clone));
  // The clone starts at the original's position, after the first record, so its next one carries
  // the second cookie. Both then move independently.
  ASSERT_EQ(S_OK, clone->Next(1, &record, nullptr));
  EXPECT_EQ(c2, record.dwCookie);
  record.pUnk->Release();
  EXPECT_EQ(S_FALSE, clone->Skip(1));
  EXPECT_EQ(S_OK, connections->Reset());
  EXPECT_EQ(S_OK, connections->Skip(2));
  ULONG fetched = 9;
  // Reset followed by Skip(2) lands exactly at the end of the two records. Skip still succeeds
  // there, and only the next fetch reports S_FALSE with a count of 0.
  EXPECT_EQ(S_FALSE, connections->Next(1, &record, &fetched));
  EXPECT_EQ(0u, fetched);
  clone->Release();
  connections->Release();
  EXPECT_EQ(1u, first->references());
  EXPECT_EQ(S_OK, point->Unadvise(c2));
  first->Release();
  second->Release();
}

}  // namespace
