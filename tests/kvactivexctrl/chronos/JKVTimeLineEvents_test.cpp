// The time-line control's marker events: the group reports a reached marker on its own thread,
// and the host's sink, advised on the control's thread, receives the events there, in order,
// with the reached time as a UTC text.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kvactivexctrl/chronos/ChronosTypeLib.h"
#include "kvactivexctrl/chronos/JKVTimeLine.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/user/messages.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessagePump.h"

// Reports both markers from a second thread and checks that the sink, connected through the
// control's connection point, gets them on the thread that created the control. The test thread is
// a single-threaded apartment, which receives such calls through its message queue, so it must
// pump messages until both events are in and join the other thread only then.
HRESULT JKVTimeLine::UpdateRegistry(BOOL) { return S_OK; }

namespace {

TEST(TimeLineEvents, MarkerEventsReachTheHostThreadInOrder) {
  ScopedLogCapture log;
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  ASSERT_EQ(S_OK, kvcom::RegisterTypeLibTable(0, kCHRONOSLib));
  CComObject<JKVTimeLine>* control = nullptr;
  ASSERT_EQ(S_OK, CComObject<JKVTimeLine>::CreateInstance(&control));
  // CreateInstance hands out an object without a reference; this one belongs to the test and is
  // given back by the Release below.
  control->AddRef();
  Journal journal;
  EventSink sink(DIID__IKVTimeLineEvents, journal);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(S_OK, control->FindConnectionPoint(DIID__IKVTimeLineEvents, &point));
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, point->Advise(static_cast<IDispatch*>(&sink), &cookie));

  const JTime right = JTime::fromTimeT(1136196000);  // 01/02/2006 10:00:00 UTC
  // 3600 seconds before the right marker, hence 09:00:00. The later time is reported first, so the
  // check is on the order of the calls, not of the times.
  const JTime left = JTime::fromTimeT(1136192400);
  ArchiveServerControllerGroupNotifier* notifier = control;
  std::thread group([&] {
    notifier->rightMarkerReached(right);
    notifier->leftMarkerReached(left);
  });
  EXPECT_TRUE(pumpUntil([&] { return sink.received() == 2; }));
  group.join();
  const std::vector<Delivery> events = journal.all();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(2, events[0].event);
  EXPECT_EQ(u"01/02/2006 10:00:00.000000UTC", events[0].arguments);
  EXPECT_EQ(1, events[1].event);
  EXPECT_EQ(u"01/02/2006 09:00:00.000000UTC", events[1].arguments);
  for (const Delivery& d : events) EXPECT_EQ(GetCurrentThreadId(), d.thread) << "delivered in the host's apartment";

  point->Unadvise(cookie);
  point->Release();
  control->Release();
  // Unadvise and the last Release must have dropped the references to the sink, which lives on
  // this stack.
  EXPECT_EQ(0, sink.references());
  kvcom::RevokeTypeLibTable(kCHRONOSLib);
  CoUninitialize();
}

}  // namespace
