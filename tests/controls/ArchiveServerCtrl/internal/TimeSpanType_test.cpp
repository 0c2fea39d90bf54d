/*
 * Checks that a map from time spans to their attributes is written and read under fixed parameter
 * names. The first test writes a map, compares it with a sample text, then reads that same sample
 * back. The second damages one name of the sample at a time and expects reading to fail.
 */
#include "controls/ArchiveServerCtrl/internal/TimeSpanType.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

namespace {

// One span [5, 9] with two alarms, protected, as an archive server writes the map.
const std::string kWire =
    "jrpc_map_mapTimeSpans__size=1, "
    "jrpc_map_mapTimeSpans__TimeSpan_map0_first__m_startDate=5, "
    "jrpc_map_mapTimeSpans__TimeSpan_map0_first__m_endDate=9, "
    "jrpc_map_mapTimeSpans__TimeSpanType_map0_second__jrpc_vector_m_vecAlarmNames__size=2, "
    "jrpc_map_mapTimeSpans__TimeSpanType_map0_second__jrpc_vector_m_vecAlarmNames__vec0=\"door open\", "
    "jrpc_map_mapTimeSpans__TimeSpanType_map0_second__jrpc_vector_m_vecAlarmNames__vec1=\"motion\", "
    "jrpc_map_mapTimeSpans__TimeSpanType_map0_second__m_bProtected=true, "
    "jrpc_map_mapTimeSpans__TimeSpanType_map0_second__m_bHighlighted=false";

// The "name=value" entries of a parameter text, in name order.
std::set<std::string> entries(const std::string& text) {
  // A set makes the comparison independent of the order in which the entries are written.
  std::set<std::string> out;
  for (size_t from = 0; from < text.size();) {
    const size_t comma = text.find(", ", from);
    out.insert(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    // Skips the two characters of the separator, or ends the loop after the last entry. A value
    // that itself held a comma and a space would be cut in two, so the sample has none.
    from = comma == std::string::npos ? text.size() : comma + 2;
  }
  return out;
}

}  // namespace

TEST(TimeSpanType, TheSpanMapTravelsUnderTheNamesOfTheWire) {
  TimeSpanMap spans;
  TimeSpanType attributes;
  attributes.m_vecAlarmNames = {"door open", "motion"};
  attributes.m_bProtected = true;
  spans[TimeSpan(JTime(5), JTime(9))] = attributes;
  JRPCSerialisation serialisation;
  serialisation.writeObject("mapTimeSpans", spans);
  EXPECT_EQ(entries(kWire), entries(serialisation.rawText()));

  // Reads the sample and not the text just written, so an error made alike in writing and reading
  // cannot cancel itself out.
  JRPCDeserialisation reader(kWire.c_str());
  TimeSpanMap read;
  ASSERT_TRUE(reader.readObject("mapTimeSpans", read, true));
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ(5u, read.begin()->first.m_startDate.value);
  EXPECT_EQ(9u, read.begin()->first.m_endDate.value);
  EXPECT_EQ(attributes.m_vecAlarmNames, read.begin()->second.m_vecAlarmNames);
  EXPECT_TRUE(read.begin()->second.m_bProtected);
  EXPECT_FALSE(read.begin()->second.m_bHighlighted);
}

TEST(TimeSpanType, EveryMemberIsRequired) {
  for (const char* missing : {"m_vecAlarmNames__size", "m_bProtected", "m_bHighlighted"}) {
    SCOPED_TRACE(missing);
    std::string text = kWire;
    const size_t at = text.find(missing);
    // Only the name changes and its value stays, so the text remains well formed but the expected
    // entry is absent. For example, m_bProtected=true turns into other=true.
    text.replace(at, std::string(missing).size(), "other");
    JRPCDeserialisation reader(text.c_str());
    TimeSpanMap read;
    JError* thrown = nullptr;
    try {
      reader.readObject("mapTimeSpans", read, true);
    } catch (JError* error) {
      thrown = error;
    }
    EXPECT_NE(nullptr, thrown);
    // The error is thrown as a pointer and belongs to whoever catches it. Deleting a null pointer
    // does nothing, so this also holds when nothing was thrown.
    delete thrown;
  }
}
