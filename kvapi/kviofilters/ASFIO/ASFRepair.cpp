// ASFRepair.cpp - making an ASF file usable that was not closed properly: read it through,
// rebuild its index and sizes, and write header, data size and timed indexes back.
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kviofilters/ASFIO/ASFInput.h"
#include "kvapi/kviofilters/FileReadAhead.h"
#include "kvapi/kviofilters/RepairListener.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

constexpr const char* kSource = "kvapi/kviofilters/ASFIO/ASFInput";
constexpr uint32_t kProgressFrames = 51;
constexpr uint32_t kProgressRound = 51;

// The progress text: a "." every 51 frames; after 51 dots a "*" joins the prefix.
class Progress {
 public:
  explicit Progress(RepairListener* listener) : listener(listener) {}
  void frameDone() {
    if (listener == nullptr || ++frames % kProgressFrames != 0) return;
    dots += '.';
    listener->progress((prefix + dots).c_str());
    if (++calls == kProgressRound) {
      calls = 0;
      prefix += '*';
      dots.clear();
      listener->progress(prefix.c_str());
    }
  }

 private:
  RepairListener* listener;
  uint32_t frames = 0;
  uint32_t calls = 0;
  std::string prefix;
  std::string dots;
};

void writeAll(JFileSocket& file, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

void ASFFileInfo::repair(bool writeBack, RepairListener* listener, JTime newStart) {
  auto* socket = new JFileSocket(fileName(), 1, true);
  std::unique_ptr<ASFInput> input;
  {
    JAutoLock guard(lock);
    addReader();
    input = std::make_unique<ASFInput>(socket, this);
    if (newStart.value != JTime::kMax.value && streamCount > 0) {
      startTime = newStart;
      // Every stream's index is rebuilt from frame 0, as a timed index.
      for (int i = 0; i < streamCount; ++i) {
        dropIndex(i);
        streams[i].frameCount = 0;
        streams[i].indexKind = StreamRecord::kIndexTimed;
      }
      indexWhileReading = true;
      input->setComputedTimes(true);
    }
  }
  input->setLoop(false);
  input->fix(writeBack, listener);
}

void ASFInput::fix(bool writeBack, RepairListener* listener) {
  ASFFileInfo* asf = info();
  if (!asf->indexWhileReading) return;
  if (blockBuffer != nullptr) throw new JTextError("Fix does not work with fast i/o", kSource, 833);
  {
    // Read to the physical end: a record cut short is then the last one read, and dropped below.
    JAutoLock guard(asf->lock);
    asf->dataSize = 0;
  }
  rewind();
  Progress progress(listener);
  int lastStream = 0;
  for (;;) {
    int stream = 0;
    uint32_t size = 0;
    if (readHeader(&stream, &size, nullptr, nullptr) != 0) break;
    lastStream = stream;
    skip(size);
    progress.frameDone();
  }

  JAutoLock guard(asf->lock);
  if (position != 0 && lastStream != 0) {
    StreamRecord& s = asf->streams[lastStream - 1];
    if (s.frameCount != 0) {
      if (s.index != nullptr) position = s.timedEntries()[s.frameCount - 1].position & ~StreamRecord::kKeyFrameBit;
      --s.frameCount;
    }
  }
  asf->dataSize = position;
  asf->indexWhileReading = false;
  uint32_t totalFrames = 0;
  ASFHeader* header = asf->header;
  for (int i = 0; i < asf->streamCount; ++i) {
    StreamRecord& s = asf->streams[i];
    totalFrames += s.frameCount;
    if (s.index != nullptr && s.frameCount != 0 && s.indexKind == StreamRecord::kIndexTimed) {
      s.firstTime = JTime(s.timedEntries()[0].time);
      s.lastTime = JTime(s.timedEntries()[s.frameCount - 1].time);
    }
    ASFStreamProperties& p = header->streams[i];
    p.averageBitRate = p.peakBitRate = p.averageRecordSize = p.largestRecordSize = 0;
    p.firstTime = s.firstTime.value;
    p.lastTime = s.lastTime.value;
  }
  ASFFileProperties& f = header->fileProperties;
  f.mediaTime = f.mediaTime2 = 0;
  f.flags &= ~1u;
  f.peakBitRate = 0;
  f.averageRecordSize = totalFrames != 0 ? static_cast<uint32_t>(asf->dataSize / totalFrames) : 0;
  f.largestRecordSize = 0;
  f.totalFrames = totalFrames;
  if (!writeBack) return;
  readAhead->discard();  // the file changes under the block

  const std::vector<uint8_t> built = asfBuildHeader(header);
  // The header is rewritten in place: a different size would overwrite frame records.
  if (built.size() != asf->headerSize) throw new JTextError("bad header object", kSource, 306);

  file->seek64(static_cast<int64_t>(asf->dataStart + asf->dataSize), 0);
  for (int i = 0; i < asf->streamCount; ++i) {
    const StreamRecord& s = asf->streams[i];
    const uint32_t entries = s.index != nullptr && s.indexKind == StreamRecord::kIndexTimed ? s.frameCount : 0;
    std::vector<uint8_t> object;
    ASFByteWriter out(object);
    out.guid(kAsfTimedIndexObject);
    out.u64(24 + uint64_t{entries} * 16);
    out.bytes(s.index, size_t{entries} * 16);
    writeAll(*file, object);
  }
  file->truncate(file->tell());
  file->seek64(0, 0);
  std::vector<uint8_t> head = built;
  ASFByteWriter out(head);
  // The record form stays as it is: a file of 12-byte records keeps the ASF 2.0 data GUID.
  out.guid(asf->longRecords ? kAsfDataObject : kAsfV2DataObject);
  const uint64_t padding = asf->dataStart - asf->headerSize - 24;
  out.u64(asf->dataSize + 24 + padding);
  out.zeros(static_cast<size_t>(padding));
  writeAll(*file, head);
}
