// Tests of object serialisation as a wire format: the naming rules of nested objects, maps,
// vectors and sets, and round trips of an object tree through the RPC text.
#include "kvapi/kvutils/jrpc/jrpcobjects.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "tests/support/LogCapture.h"

namespace {

// A flat object of one text and four numbers, used alone, as a map value and as a vector element.
// The names in serialise() and deserialise() must match, because values are found by name.
struct ProcessInfo : JRPCObject {
  // The type name becomes part of the wire names, with its scope mark replaced:
  // JSysInfo00ProcessInfo. Another name here changes the keys that the map test expects.
  ProcessInfo() : JRPCObject("JSysInfo::ProcessInfo") {}
  // Delegates to the default constructor so that the type name is given in one place only.
  ProcessInfo(std::string name, uint32_t memory) : ProcessInfo() {
    processName = std::move(name);
    memoryUsage = memory;
  }
  std::string processName;
  uint32_t memoryUsage = 0, maxMemoryUsage = 0, handleCount = 0, threadCount = 0;

  void serialise(JRPCSerialisation& s) const override {
    s.writeStdString("ProcessName", processName);
    s.writeUInt32("MemoryUsage", memoryUsage);
    s.writeUInt32("MaxMemoryUsage", maxMemoryUsage);
    s.writeUInt32("HandleCount", handleCount);
    s.writeUInt32("ThreadCount", threadCount);
  }
  void deserialise(JRPCDeserialisation& d, bool) override {
    d.readStdString("ProcessName", processName, true);
    d.readUInt32("MemoryUsage", memoryUsage, true);
    d.readUInt32("MaxMemoryUsage", maxMemoryUsage, true);
    d.readUInt32("HandleCount", handleCount, true);
    d.readUInt32("ThreadCount", threadCount, true);
  }
  bool operator==(const ProcessInfo& o) const {
    return processName == o.processName && memoryUsage == o.memoryUsage && maxMemoryUsage == o.maxMemoryUsage &&
           handleCount == o.handleCount && threadCount == o.threadCount;
  }
};

// A map key that is itself an object.
struct Span : JRPCObject {
  Span() : JRPCObject("Time::Span") {}
  Span(int64_t start, int64_t end) : Span() {
    this->start = start;
    this->end = end;
  }
  int64_t start = 0, end = 0;
  void serialise(JRPCSerialisation& s) const override {
    s.writeInt64("start", start);
    s.writeInt64("end", end);
  }
  void deserialise(JRPCDeserialisation& d, bool) override {
    d.readInt64("start", start, true);
    d.readInt64("end", end, true);
  }
  // std::map needs this strict order for its keys: by start, then by end, so that two spans with
  // the same start stay distinct.
  bool operator<(const Span& o) const { return start < o.start || (start == o.start && end < o.end); }
  bool operator==(const Span& o) const { return start == o.start && end == o.end; }
};

// Every member kind the system sends.
struct Everything : JRPCObject {
  Everything() : JRPCObject("Test::Everything") {}
  bool flag = false;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  double real = 0;
  std::string text;
  std::vector<uint8_t> blob;
  ProcessInfo process;
  jrpc_map<unsigned, ProcessInfo> processes;
  jrpc_map<std::string, std::vector<int>> lists;
  jrpc_map<Span, std::string> spans;
  jrpc_vector<int> ints;
  jrpc_vector<std::string> names;
  jrpc_vector<ProcessInfo> processList;
  jrpc_set<std::string> tags;

  void serialise(JRPCSerialisation& s) const override {
    s.writeBool("flag", flag);
    s.writeUInt8("u8", u8);
    s.writeInt16("i16", i16);
    s.writeUInt32("u32", u32);
    s.writeInt64("i64", i64);
    s.writeUInt64("u64", u64);
    s.writeDouble("real", real);
    s.writeStdString("text", text);
    s.writeBlob("blob", blob.data(), static_cast<uint32_t>(blob.size()));
    s.writeObject("process", process);
    s.writeObject("processes", processes);
    s.writeObject("lists", lists);
    s.writeObject("spans", spans);
    s.writeObject("ints", ints);
    s.writeObject("names", names);
    s.writeObject("processList", processList);
    s.writeObject("tags", tags);
  }
  void deserialise(JRPCDeserialisation& d, bool) override {
    d.readBool("flag", flag, true);
    d.readUInt8("u8", u8, true);
    d.readInt16("i16", i16, true);
    d.readUInt32("u32", u32, true);
    d.readInt64("i64", i64, true);
    d.readUInt64("u64", u64, true);
    d.readDouble("real", real, true);
    d.readStdString("text", text, true);
    // readBlob() hands out an array that the caller owns. The bytes are copied into the vector
    // first and the array is freed after that.
    uint8_t* data = nullptr;
    uint32_t size = 0;
    d.readBlob("blob", &data, &size, true);
    blob.assign(data, data + size);
    delete[] data;
    d.readObject("process", process, true);
    d.readObject("processes", processes, true);
    d.readObject("lists", lists, true);
    d.readObject("spans", spans, true);
    d.readObject("ints", ints, true);
    d.readObject("names", names, true);
    d.readObject("processList", processList, true);
    d.readObject("tags", tags, true);
  }
};

// Fills the members with values that break easily on the way: 200 does not fit a signed byte,
// 4000000000 exceeds the signed 32-bit range, and the 64-bit members sit at their limits. The text
// needs escaping, and one list and one name are empty.
Everything sample() {
  Everything e;
  e.flag = true;
  e.u8 = 200;
  e.i16 = -300;
  e.u32 = 4000000000u;
  e.i64 = INT64_MIN;
  e.u64 = UINT64_MAX;
  // 0.125 is exact in binary and has fewer than six digits, so it survives the text form and can
  // be compared for equality.
  e.real = 0.125;
  e.text = "quote \" backslash \\ tab \t \xC3\xA9";
  e.blob = {0, 1, 0xFF};
  e.process = ProcessInfo("kvhost", 1024);
  e.processes[4] = ProcessInfo("a", 1);
  e.processes[10] = ProcessInfo("b", 2);
  e.processes[2] = ProcessInfo("c", 3);
  e.lists["x"] = {1, -2, 3};
  e.lists["empty"] = {};
  e.spans[Span(5, 6)] = "later";
  e.spans[Span(1, 2)] = "first";
  // Twelve elements give indexes of two digits. Sorted as text, vec10 comes before vec2, so a
  // reader that followed the order of the names would mix up the values, which run from -50 to 71.
  for (int i = 0; i < 12; ++i) e.ints.push_back(i * i - 50);
  e.names.push_back("");
  e.names.push_back("n");
  e.processList.push_back(ProcessInfo("p", 9));
  e.tags.insert("b");
  e.tags.insert("a");
  return e;
}

// The standard container inside each jrpc container, for comparing.
template <class K, class V>
const std::map<K, V>& plain(const jrpc_map<K, V>& m) {
  return m;
}
template <class T>
const std::vector<T>& plain(const jrpc_vector<T>& v) {
  return v;
}
template <class T>
const std::set<T>& plain(const jrpc_set<T>& s) {
  return s;
}

// Compares member by member, so that a failure names the one that was lost. The doubles are
// compared exactly, which relies on the value chosen in sample().
void expectSame(const Everything& a, const Everything& b) {
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.u8, b.u8);
  EXPECT_EQ(a.i16, b.i16);
  EXPECT_EQ(a.u32, b.u32);
  EXPECT_EQ(a.i64, b.i64);
  EXPECT_EQ(a.u64, b.u64);
  EXPECT_EQ(a.real, b.real);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.blob, b.blob);
  EXPECT_EQ(a.process, b.process);
  EXPECT_EQ(plain(a.processes), plain(b.processes));
  EXPECT_EQ(plain(a.lists), plain(b.lists));
  EXPECT_EQ(plain(a.spans), plain(b.spans));
  EXPECT_EQ(plain(a.ints), plain(b.ints));
  EXPECT_EQ(plain(a.names), plain(b.names));
  EXPECT_EQ(plain(a.processList), plain(b.processList));
  EXPECT_EQ(plain(a.tags), plain(b.tags));
}

// The number in map0 is the entry's position, not its key: the key 4 is the value of map0_first.
// An object as value adds a prefix of its own, made of its type and map0_second, in front of each
// member name.
TEST(ObjectSerialisation, NamesAMapOfObjectsAsTheWireExpects) {
  jrpc_map<unsigned, ProcessInfo> processes;
  processes[4] = ProcessInfo("kvhost", 1024);
  JRPCSerialisation s;
  s.writeObject("M", processes);
  // The text is parsed back so that names and types can be compared as a map; 3 stands for an
  // integer and 5 for a string.
  JParams written;
  written.parse(s.rawText().c_str());
  const std::map<std::string, uint32_t> expected = {
      {"jrpc_map_M__size", 3},
      {"jrpc_map_M__map0_first", 3},
      {"jrpc_map_M__JSysInfo00ProcessInfo_map0_second__ProcessName", 5},
      {"jrpc_map_M__JSysInfo00ProcessInfo_map0_second__MemoryUsage", 3},
      {"jrpc_map_M__JSysInfo00ProcessInfo_map0_second__MaxMemoryUsage", 3},
      {"jrpc_map_M__JSysInfo00ProcessInfo_map0_second__HandleCount", 3},
      {"jrpc_map_M__JSysInfo00ProcessInfo_map0_second__ThreadCount", 3},
  };
  EXPECT_EQ(expected, written.getTypes());
  EXPECT_EQ(1, written.find("jrpc_map_M__size", true)->integerValue());
  EXPECT_EQ(4, written.find("jrpc_map_M__map0_first", true)->integerValue());
}

TEST(ObjectSerialisation, NamesVectorsSetsAndPlainVectorsInMaps) {
  jrpc_vector<int> ints;
  ints.push_back(7);
  jrpc_set<std::string> tags;
  tags.insert("t");
  jrpc_map<std::string, std::vector<int>> lists;
  lists["k"] = {1};
  JRPCSerialisation s;
  s.writeObject("v", ints);
  s.writeObject("s", tags);
  s.writeObject("m", lists);
  // The text is sorted by name, so m comes first although it was written last. The plain
  // std::vector inside the map gets the same jrpc_vector prefix as the wrapper type, so both look
  // alike on the wire.
  EXPECT_EQ(
      "jrpc_map_m__jrpc_vector_map0_second__size=1, jrpc_map_m__jrpc_vector_map0_second__vec0=1, "
      "jrpc_map_m__map0_first=\"k\", jrpc_map_m__size=1, "
      "jrpc_set_s__set0=\"t\", jrpc_set_s__size=1, "
      "jrpc_vector_v__size=1, jrpc_vector_v__vec0=7",
      s.rawText());
}

// The type name is cut at the first angle bracket, and each pair of colons, taken from the left,
// becomes 00. In a:::b the first two colons are replaced and the third stays, giving a00:b.
TEST(ObjectSerialisation, PrefixesCutTemplateArgumentsAndReplaceScopes) {
  const struct {
    const char* type;
    const char* prefix;
  } cases[] = {
      {"jrpc_vector<int>", "jrpc_vector_m__"},
      {"A::B::C", "A00B00C_m__"},
      {"a:::b", "a00:b_m__"},
      {"x<y::z>", "x_m__"},
      {"StorageManagerController::StorageStuff", "StorageManagerController00StorageStuff_m__"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.prefix, nestedPrefix(JRPCObject(c.type), "m"));
  }
}

// Sends the same tree by two routes, through the text and through a JParams without parsing, and
// expects equal objects from both.
TEST(ObjectSerialisation, AnObjectTreeRoundTripsThroughTheText) {
  const Everything sent = sample();
  JRPCSerialisation collect;
  collect.writeObject("E", sent);
  // A plain value behind the object shows that the prefix of the nested names has ended; otherwise
  // it could not be found as "after".
  collect.writeInt32("after", 1);
  const std::string line = "f(" + collect.rawText() + ")";

  // The 2 skips the "f(" so that reading starts at the first name; the closing parenthesis ends
  // the list.
  JRPCDeserialisation fromText(line.c_str() + 2);
  Everything received;
  EXPECT_TRUE(fromText.readObject("E", received, true));
  expectSame(sent, received);
  int32_t after = 0;
  EXPECT_TRUE(fromText.readInt32("after", after, true));

  auto direct = std::make_unique<JParams>();
  JRPCSerialisation intoParams(direct.get());
  intoParams.writeObject("E", sent);
  intoParams.writeInt32("after", 1);
  EXPECT_EQ(collect.rawText(), intoParams.rawText());
  // release() gives the JParams up, so the unique_ptr no longer frees it and the reader takes it
  // over with the true. The writer above still points to it and must not be used from here on.
  JRPCDeserialisation fromParams(direct.release(), true);
  Everything again;
  EXPECT_TRUE(fromParams.readObject("E", again, true));
  expectSame(sent, again);
}

TEST(ObjectSerialisation, ReadingReplacesTheContainersContent) {
  jrpc_vector<int> sent;
  sent.push_back(1);
  JRPCSerialisation s;
  s.writeObject("v", sent);
  JRPCDeserialisation d(s.rawText().c_str());
  jrpc_vector<int> received;
  // Without clearing first, the result would be 99 and 1 instead of 1 alone.
  received.push_back(99);
  EXPECT_TRUE(d.readObject("v", received, true));
  EXPECT_EQ(std::vector<int>{1}, plain(received));
}

// The size entry drives the loop: 3 makes the reader ask for map2 after the two entries present,
// and the error names the full wire key it missed.
TEST(ObjectSerialisation, AMapWithFewerEntriesThanItsSizeFailsOnTheMissingKey) {
  ScopedLogCapture capture;
  JRPCDeserialisation d(
      "jrpc_map_M__size=3, jrpc_map_M__map0_first=1, jrpc_map_M__map0_second=10, "
      "jrpc_map_M__map1_first=2, jrpc_map_M__map1_second=20");
  jrpc_map<int, int> received;
  try {
    d.readObject("M", received, true);
    ADD_FAILURE() << "nothing thrown";
  } catch (JRPCMissingParameterError* error) {
    EXPECT_EQ("jrpc_map_M__map2_first", error->name);
    delete error;
  }
  // A negative size means no entries and is no error. The map must end up empty, whatever the
  // failed read before has left in it.
  JRPCDeserialisation negative("jrpc_map_M__size=-1");
  EXPECT_TRUE(negative.readObject("M", received, true));
  EXPECT_TRUE(received.empty());
}

// Both entries carry the key 1, so the map ends with one element although the size says 2. The
// value must be 20: the reader has to assign, since a plain insert would keep the 10.
TEST(ObjectSerialisation, ALaterEqualKeyReplacesAnEarlierOne) {
  JRPCDeserialisation d(
      "jrpc_map_M__size=2, jrpc_map_M__map0_first=1, jrpc_map_M__map0_second=10, "
      "jrpc_map_M__map1_first=1, jrpc_map_M__map1_second=20");
  jrpc_map<int, int> received;
  EXPECT_TRUE(d.readObject("M", received, true));
  EXPECT_EQ((std::map<int, int>{{1, 20}}), plain(received));
}

}  // namespace
