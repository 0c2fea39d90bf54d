// Tests of ASFFileInfo and ASFInput over damaged copies of a recorded file: each must give its
// error (or its end of data) without reading outside its buffers.
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kviofilters/ASFIO/ASFByteReader.h"
#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/support/LogCapture.h"

using namespace asftest;

namespace {

// Each test damages a copy of `good`, a file recorded afresh in SetUp(), at offsets measured from
// that same file, so a change in the recorder's layout moves the damage along with it.
class ASFDamagedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("good.asf");
    record(path, script(6, 6));
    good = readBytes(path);
    JFileSocket socket(path.c_str(), 0, true);
    ASFFileInfo layout(&socket, 0u, "");
    headerSize = static_cast<size_t>(layout.headerSize);
    dataStart = static_cast<size_t>(layout.dataStart);
    dataEnd = static_cast<size_t>(layout.dataStart + layout.dataSize);
  }
  // The text of the error of opening `bytes` with the full reader, "" when it opens.
  std::string openError(const std::vector<uint8_t>& bytes) {
    const std::string damaged = dir.file("damaged.asf");
    writeBytes(damaged, bytes);
    return thrownText([&] { ASFInput reader(new JFileSocket(damaged.c_str(), 0, false), 0u); });
  }
  // Offset of the `n`-th header sub-object (0 = file properties).
  size_t subObject(int n) const {
    // Sub-objects follow the 24-byte head of the header. Each starts with a 16-byte GUID and a
    // 64-bit size that counts this head too, so adding the size gives the next one: with file
    // properties of 98 bytes, subObject(1) is 24 + 98 = 122.
    size_t offset = 24;
    for (int i = 0; i < n; ++i) {
      ASFByteReader in(good.data() + offset + 16, 8);
      offset += static_cast<size_t>(in.u64());
    }
    return offset;
  }

  ScratchDir dir;
  std::string path;
  std::vector<uint8_t> good;
  size_t headerSize = 0;
  size_t dataStart = 0;
  size_t dataEnd = 0;
};

}  // namespace

TEST_F(ASFDamagedFile, HeaderDamageGivesItsError) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  };
  // Offset 16 is the header's 64-bit size field. The value 1 << 32 has a zero low word, so a
  // reader that looked at 32 bits would take it for 0 and answer "not an ASF file"; the expected
  // text shows that the high word counts.
  const Case cases[] = {
      {"ten bytes", [](auto& b) { b.resize(10); }, "not an ASF file"},
      {"header size below 24", [](auto& b) { ASFByteWriter(b).patchU64(16, 20); }, "not an ASF file"},
      {"header size above 1 MiB", [](auto& b) { ASFByteWriter(b).patchU64(16, 1048577); }, "ASF header too long"},
      {"header size with a high word", [](auto& b) { ASFByteWriter(b).patchU64(16, 1ull << 32); },
       "ASF header too long"},
      {"cut inside the header", [](auto& b) { b.resize(100); }, "ASF header error #2"},
      {"header size past the end of the file", [&](auto& b) { ASFByteWriter(b).patchU64(16, b.size() + 10); },
       "ASF header error #2"},
      {"wrong header GUID", [](auto& b) { b[3] ^= 0x40; }, "ASF header error #1"},
      {"stream properties 2 bytes too large",
       [&](auto& b) {
         // Only the size field grows; no bytes are added, so the object now claims the first 2
         // bytes after it.
         const size_t at = subObject(2);
         ASFByteReader in(b.data() + at + 16, 8);
         ASFByteWriter(b).patchU64(at + 16, in.u64() + 2);
       },
       "ASF header error #7"},
      {"unknown sub-object", [&](auto& b) { b[subObject(1)] ^= 0xFF; }, "ASF header error #8"},
      {"must-be-zero value set", [](auto& b) { b[24 + 48] = 1; }, "bad header object"},
      {"wrong data GUID", [&](auto& b) { b[headerSize + 5] ^= 1; }, "bad data object"},
      {"nothing after the header", [&](auto& b) { b.resize(headerSize + 10); }, "bad data object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    EXPECT_EQ(c.error, openError(bytes));
  }
}

TEST_F(ASFDamagedFile, DamagedRecordsEndTheDataAtThem) {
  const struct {
    const char* name;
    // The low 24 bits hold the payload length: 0x00FFFFFF asks for 16777215 bytes, while
    // 0x08000010 asks for just 16, so there it is the top byte, 8, that is at fault.
    uint32_t word0;
  } cases[] = {{"payload above the stream's largest frame", 0x00FFFFFF}, {"stream the file does not have", 0x08000010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    // The second record (the first audio frame).
    ASFByteReader first(bytes.data() + dataStart, 4);
    // A record is a 32-byte head and its payload, so a first payload of 100 bytes would put the
    // second record at dataStart + 132.
    const size_t second = dataStart + (first.u32() & 0xFFFFFF) + 32;
    std::vector<uint8_t> word;
    ASFByteWriter(word).u32(c.word0);
    std::copy(word.begin(), word.end(), bytes.begin() + static_cast<long>(second));
    const std::string damaged = dir.file("records.asf");
    writeBytes(damaged, bytes);

    ScopedLogCapture log;
    ASFInput reader(new JFileSocket(damaged.c_str(), 0, false), 0u);
    std::vector<ReadFrame> got;
    // The damage ends the data with -1 after the one whole record before it, where an undamaged
    // end gives -2, as in the index test below.
    EXPECT_EQ(-1, readAll(reader, got));
    EXPECT_EQ(1u, got.size());
    EXPECT_EQ(1u, log->linesContaining("Invalid frame header in file").size());
  }
}

TEST_F(ASFDamagedFile, IndexObjectPastTheEndIsNotTaken) {
  std::vector<uint8_t> bytes = good;
  // The first timed index object claims more entries than the file holds.
  ASFByteWriter(bytes).patchU64(dataEnd + 16, 24 + 16 * 1000);
  const std::string damaged = dir.file("index.asf");
  writeBytes(damaged, bytes);
  ASFInput reader(new JFileSocket(damaged.c_str(), 0, false), 0u);
  reader.setLoop(false);
  FileInfo* info = reader.getFileInfo();
  EXPECT_EQ(nullptr, info->streams[0].index);
  EXPECT_TRUE(info->indexWhileReading);  // no index could be taken: reading builds one
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(reader, got));
  EXPECT_EQ(12u, got.size());
  EXPECT_EQ(6u, info->streams[0].frameCount);
}

TEST(ASFHeaderLimit, HeaderOfExactlyOneMebibyteIsAccepted) {
  ScratchDir dir;
  for (uint64_t total : {1048576ull, 1048577ull}) {
    SCOPED_TRACE(total);
    ASFHeader* header = asfNewHeader();
    // The first build measures the header with an empty rating object in it, so that object's own
    // head is already in `without` and each byte added to the rating adds one byte to the total.
    // If `without` were 189, a rating of 1048387 bytes would give 1048576.
    header->rating = std::make_unique<std::vector<uint8_t>>();
    const size_t without = asfBuildHeader(header).size();
    header->rating->assign(static_cast<size_t>(total) - without, 0x5A);  // the empty rating object is counted
    std::vector<uint8_t> bytes = asfBuildHeader(header);
    asfFreeHeader(header);
    ASSERT_EQ(total, bytes.size());
    ASFByteWriter out(bytes);
    // A data object of 24 bytes, a bare head, follows so that the accepted header does not fail as
    // "bad data object".
    out.guid(kAsfDataObject);
    out.u64(24);
    const std::string path = dir.file("big.asf");
    writeBytes(path, bytes);

    // Opened as the reader factory does: the first four bytes already read.
    auto* file = new JFileSocket(path.c_str(), 0, false);
    uint32_t kind = 0;
    // The read moves the file on by four bytes, so they are passed to the reader as `kind`;
    // openError() passes 0 with an unread file.
    file->read(&kind, 4);
    EXPECT_EQ(FileInfo::kKindAsf, kind);
    const std::string error = thrownText([&] { ASFInput reader(file, kind); });
    EXPECT_EQ(total == 1048576 ? "" : "ASF header too long", error);
  }
}
