// Reading a source of the group into a row: its label, its spans and what a failing call leaves.
#include "kvactivexctrl/chronos/SourceInfoThread.h"

#include <gtest/gtest.h>

#include "tests/kvactivexctrl/chronos/FakeGroup.h"

namespace {

// The rate comes in hundredths of a frame: 2500 is 25 and loses its decimals, 705 is 7.05 and
// keeps its zero. Type 2 gets no suffix even with a rate.
TEST(SourceInfoThread, LabelShowsTheFrameRateOfVideoSources) {
  const struct {
    int32_t type, fps;
    const char* label;
  } cases[] = {{1, 2500, "door @ 25 FPS"},
               {1, 1250, "door @ 12.50 FPS"},
               {1, 705, "door @ 7.05 FPS"},
               {1, 0, "door @ 0 FPS"},
               {2, 2500, "door"}};
  for (const auto& c : cases) EXPECT_EQ(c.label, sourceLabel("door", c.type, c.fps));
}

// Joins the thread before returning, so the tests can read row, earliest and latest without
// locking. Each call makes a new thread object, so nothing carries over from an earlier reading.
std::unique_ptr<SourceInfoThread> readSource(FakeGroup& group) {
  auto thread = std::make_unique<SourceInfoThread>(group, 0);
  thread->start(0);
  thread->join();
  return thread;
}

TEST(SourceInfoThread, ReadsEverySpanWithItsAttributes) {
  FakeGroup group;
  group.sources.push_back(
      {"door", 1, 1250, {{10, 20, true, false, {"motion", "tamper"}}, {30, 40, false, true, {}}}, -1, false});
  const auto thread = readSource(group);
  ASSERT_NE(nullptr, thread->row);
  EXPECT_EQ("door @ 12.50 FPS", thread->row->displayName);
  ASSERT_EQ(2u, thread->row->spans.size());
  const SpanItem& first = *thread->row->spans[0];
  EXPECT_EQ(10u, first.start);
  EXPECT_EQ(20u, first.end);
  EXPECT_TRUE(first.isProtected);
  EXPECT_EQ((std::vector<std::string>{"motion", "tamper"}), first.alarmNames);
  EXPECT_TRUE(thread->row->spans[1]->highlighted);
  // The bounds span both items: the start of the first and the end of the second.
  EXPECT_EQ(10u, thread->earliest);
  EXPECT_EQ(40u, thread->latest);
}

TEST(SourceInfoThread, FailuresKeepWhatWasRead) {
  FakeGroup group;
  group.sources.push_back({"door",
                           1,
                           2500,
                           {{10, 20, false, false, {}}, {30, 40, false, false, {}}, {50, 60, false, false, {}}},
                           1,
                           false});

  auto thread = readSource(group);
  ASSERT_NE(nullptr, thread->row) << "a span call that fails keeps the row";
  // The fake fails after one span, so the second and third are absent while the first stays in the
  // row.
  EXPECT_EQ(1u, thread->row->spans.size());

  group.sources[0].nameFails = true;
  EXPECT_EQ(nullptr, readSource(group)->row) << "no name, no row";
  // Replacing the whole source also resets nameFails, so the missing row is due to the empty span
  // list alone.
  group.sources[0] = {"empty", 1, 2500, {}, -1, false};
  EXPECT_EQ(nullptr, readSource(group)->row) << "no span, no row";
}

}  // namespace
