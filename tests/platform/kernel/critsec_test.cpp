/*
 * Exercises a critical section from its owner and from competing threads. The fixture creates a
 * fresh section for each test and deletes it afterwards, so a test has to leave it as often as it
 * entered.
 */
#include "platform/kernel/critsec.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class CriticalSectionTest : public testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&cs); }
  void TearDown() override { DeleteCriticalSection(&cs); }

  // Ownership is per thread, so the attempt needs a thread of its own; the owner would simply
  // enter again. A successful entry is undone on that same thread before it ends.
  BOOL tryEnterOnOtherThread() {
    BOOL entered = FALSE;
    std::thread other([&] {
      entered = TryEnterCriticalSection(&cs);
      if (entered) LeaveCriticalSection(&cs);
    });
    other.join();
    return entered;
  }

  CRITICAL_SECTION cs;
};

TEST_F(CriticalSectionTest, IsReentrantAndHeldUntilTheLastLeave) {
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EnterCriticalSection(&cs);
  EXPECT_FALSE(tryEnterOnOtherThread());  // never waits
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // Three entries and two leaves: one is still outstanding, so the section stays held.
  EXPECT_FALSE(tryEnterOnOtherThread());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(tryEnterOnOtherThread());
}

TEST_F(CriticalSectionTest, ExcludesOtherThreads) {
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      EnterCriticalSection(&cs);
      ++counter;
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(20000, counter);
}

}  // namespace
