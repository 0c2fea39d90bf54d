/*
 * Plays an event source by calling the sink's Invoke directly, then checks which events can still
 * be taken by name and argument. Every test gets a new sink, and the events fired in it form one
 * queue that each take or drop shortens from the front.
 */
#include "tools/kvhost/HostEventSink.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Fires event 1 with the one argument `value` into `sink`.
void fire(HostEventSink& sink, LONG value) {
  // The argument lives on this stack frame only, so a later take depends on the sink having copied
  // the value during Invoke.
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = value;
  DISPPARAMS params = {&argument, nullptr, 1, 0};
  sink.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// `value` is captured by copy because the predicate outlives this call; the type is tested before
// lVal is read.
HostEventSink::EventMatch argumentIs(LONG value) {
  return [value](const std::vector<VARIANT>& arguments) {
    return arguments.size() == 1 && arguments[0].vt == VT_I4 && arguments[0].lVal == value;
  };
}

class HostEventSinkTest : public testing::Test {
 protected:
  void TearDown() override { sink->Release(); }

  // Declaration order matters: `output` refers to `printed`, and the sink is constructed with
  // `output`.
  std::ostringstream printed;
  HostOutput output{printed};
  HostEventSink* sink = new HostEventSink("c", IID_NULL, nullptr, output);
  const std::string name = "DISPID = 1";  // the name of a member without type information
};

TEST_F(HostEventSinkTest, ATakeSeesOnlyEventsAfterThePreviousTake) {
  for (LONG value : {1, 2, 3, 4}) fire(*sink, value);
  // Taking 3 also discards 1 and 2, which leaves only 4 in the queue.
  EXPECT_TRUE(sink->takeEvent(name, argumentIs(3)));
  EXPECT_FALSE(sink->takeEvent(name, argumentIs(1))) << "arrived before the event taken";
  EXPECT_FALSE(sink->takeEvent(name, argumentIs(3))) << "each event is taken once";
  EXPECT_TRUE(sink->takeEvent(name, argumentIs(4)));
  fire(*sink, 5);
  sink->dropAll();
  EXPECT_FALSE(sink->takeEvent(name, argumentIs(5)));
}

TEST_F(HostEventSinkTest, KeepsTheLatestEventsOnly) {
  for (LONG value = 1; value <= static_cast<LONG>(HostEventSink::kKeptEvents) + 1; ++value) fire(*sink, value);
  EXPECT_FALSE(sink->takeEvent(name, argumentIs(1))) << "the oldest is dropped";
  EXPECT_TRUE(sink->takeEvent(name, argumentIs(2)));
  EXPECT_TRUE(sink->takeEvent(name, argumentIs(static_cast<LONG>(HostEventSink::kKeptEvents) + 1)));
}

}  // namespace
