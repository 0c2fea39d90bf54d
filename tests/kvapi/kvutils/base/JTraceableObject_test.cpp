// Tests of traceable objects: names, the registry by name, and trace-category lines.
#include "kvapi/kvutils/base/JTraceableObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "kvapi/kvutils/base/JLog.h"
#include "tests/support/LogCapture.h"

namespace {

// Checks how objects that carry a name and a pointer to a trace mask are registered, found by name
// and consulted when a line is logged. The mask stays with the caller, so the registry's static
// functions read and write the test's own variables, and a change on either side takes effect at
// once. Records are looked up by name, so other registered objects do not disturb the checks. The
// returned pointer refers into the vector and is valid only while that is unchanged.
const TraceableObjectRecord* findRecord(const std::vector<TraceableObjectRecord>& records, const std::string& name) {
  for (const auto& record : records)
    if (record.name == name) return &record;
  return nullptr;
}

TEST(JTraceableObject, DefaultNamesAreTheAddresses) {
  // Both objects are alive together, so their addresses, and thus their default names, must
  // differ. Serials rise in order of construction.
  const JTraceableObject a(nullptr), b(nullptr);
  EXPECT_NE(a.getName(), b.getName());
  EXPECT_TRUE(std::regex_match(a.getName(), std::regex(R"(\[[0-9A-Fa-fx]+\])"))) << a.getName();
  EXPECT_LT(a.getSerial(), b.getSerial());
}

TEST(JTraceableObject, SameNameReplacesTheRegisteredObject) {
  uint32_t maskA = 1, maskB = 2;
  const JTraceableObject a(&maskA, "traceable-N");
  {
    const JTraceableObject b(&maskB, "traceable-N");
    EXPECT_EQ(2u, JTraceableObject::getTraceMaskByName("traceable-N"));
    EXPECT_TRUE(JTraceableObject::setTraceMask("traceable-N", 0x40));
    EXPECT_EQ(0x40u, maskB);
    EXPECT_EQ(1u, maskA);
  }
  // When b ends, its name is dropped and does not fall back to a, although a is still alive. From
  // here on a cannot be reached by name.
  EXPECT_FALSE(JTraceableObject::setTraceMask("traceable-N", 0x80)) << "b's end removed the name";
  EXPECT_EQ(1u, maskA);
}

TEST(JTraceableObject, MasksByName) {
  uint32_t mask = 0x10;
  const JTraceableObject withMask(&mask, "traceable-with");
  const JTraceableObject without(nullptr, "traceable-without");
  // An object with no mask is listed but cannot be set. It reads as 0, just like an unknown name,
  // so only the listing tells the two apart.
  EXPECT_FALSE(JTraceableObject::setTraceMask("traceable-without", 1));
  EXPECT_EQ(0u, JTraceableObject::getTraceMaskByName("traceable-without"));
  EXPECT_EQ(0u, JTraceableObject::getTraceMaskByName("traceable-unknown"));
  EXPECT_FALSE(JTraceableObject::setTraceMask("traceable-unknown", 1));
  EXPECT_EQ(0x10u, JTraceableObject::getTraceMaskByName("traceable-with"));

  std::vector<TraceableObjectRecord> records;
  JTraceableObject::listTraceableObjects(records);
  const auto* with = findRecord(records, "traceable-with");
  const auto* none = findRecord(records, "traceable-without");
  ASSERT_TRUE(with && none);
  EXPECT_EQ(&mask, with->traceMask);
  EXPECT_EQ(0x10u, with->maskValue);
  EXPECT_EQ(withMask.getSerial(), with->serial);
  EXPECT_EQ(nullptr, none->traceMask);
  EXPECT_EQ(0u, none->maskValue);
  EXPECT_TRUE(
      std::is_sorted(records.begin(), records.end(), [](const auto& x, const auto& y) { return x.name < y.name; }));
}

TEST(JTraceableObject, TraceCategoryLineFollowsTheObjectsMaskInEveryOutput) {
  ScopedLogCapture first(0, "%w %i %m", true);
  auto* second = new LogCapture(0xFFFFFFFFu, "%m", true);
  JLog::get()->addOutput(second);
  // Bit 18 is 0x40000, matching the category 18 passed to log below.
  uint32_t mask = 0x40000;
  const JTraceableObject socket(&mask, "traceable-socket");
  log(18, "connected", "s.cpp", 1, nullptr, &socket);
  // The first output has mask 0 yet received the line above; the second accepts every bit yet must
  // not receive the next one. For these lines the object's mask decides, not the output's.
  mask = 0;
  log(18, "hidden", "s.cpp", 2, nullptr, &socket);
  ASSERT_EQ(1u, first->lines().size());
  EXPECT_EQ("TRACE_NETWORK  traceable-socket connected", first->lines()[0].line);
  ASSERT_EQ(1u, second->lines().size());
  EXPECT_EQ("connected", second->lines()[0].line);
}

}  // namespace
