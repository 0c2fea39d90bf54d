// ASFOutput.cpp - writing ASF files: header, frame records, timed indexes, final header.
#include "kvapi/kviofilters/ASFIO/ASFOutput.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFGuids.h"
#include "kvapi/kviofilters/ASFIO/ASFStreamFormats.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jfastio/JDirectIOSocket.h"
#include "kvapi/kvutils/jfile/AlignedMemory.h"

namespace {

constexpr const char* kSource = "kvapi/kviofilters/ASFIO/ASFOutput";
constexpr uint32_t kSmallestBlock = 512;
constexpr uint32_t kLargestBlock = 8388608;
// The payload length shares a 32-bit word with the stream number in the top byte, which leaves 24
// bits, or 16777215 bytes.
constexpr uint32_t kLargestPayload = 0xFFFFFF;
constexpr uint64_t kKeyBit = StreamRecord::kKeyFrameBit;

uint64_t roundUp(uint64_t value, uint32_t block) { return (value + block - 1) / block * block; }

// A double count as u32, clamped instead of overflowing.
uint32_t clampU32(double value) {
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(value > 0)) return 0;
  // Converting a double outside the range of uint32_t is undefined in C++, so large values are cut
  // off before the cast.
  return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Returns 0 for a socket without direct I/O. It runs inside the constructor, and when that throws
// ~ASFOutput does not run, so the socket is deleted here before the exception leaves.
uint32_t directIOBlockOf(JSocket* file) {
  if (dynamic_cast<JDirectIOSocket*>(file) == nullptr) return 0;
  const uint32_t block = getSectorSize();
  if (block < kSmallestBlock || block > kLargestBlock) {
    delete file;
    throw new JTextError("Unsupported direct i/o block size", kSource, 58);
  }
  return block;
}

// Rounds down: 4096 gives 12 and so does 5000. The block limit of 8388608 (2 to the 23rd) keeps
// the shift below 32.
uint32_t log2Of(uint32_t value) {
  uint32_t exponent = 0;
  while ((1u << (exponent + 1)) <= value) ++exponent;
  return exponent;
}

void writeAll(JSocket& file, const void* data, uint64_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // The socket's write takes a signed 32-bit length, so larger buffers go out in steps of 1 GiB.
    const int32_t step = size > 0x40000000 ? 0x40000000 : static_cast<int32_t>(size);
    file.write(bytes, step);
    bytes += step;
    size -= static_cast<uint64_t>(step);
  }
}

// The memory is zeroed because its unused tail goes into the file as padding. Unlike a bare
// alignedAlloc, it throws when there is no memory, so `data` is valid in a constructed object.
struct AlignedBlock {
  AlignedBlock(uint64_t size, uint32_t alignment)
      : data(static_cast<uint8_t*>(alignedAlloc(static_cast<size_t>(size), alignment))) {
    if (data == nullptr) throw new JTextError("out of memory", kSource, __LINE__);
    std::memset(data, 0, static_cast<size_t>(size));
  }
  ~AlignedBlock() { alignedFree(data); }
  AlignedBlock(const AlignedBlock&) = delete;
  AlignedBlock& operator=(const AlignedBlock&) = delete;
  uint8_t* data;
};

}  // namespace

ASFOutput::AsyncIONotify::AsyncIONotify(ASFOutput* output, int stream, uint32_t mediaTime, bool keyFrame,
                                        uint64_t timestamp, uint32_t recordSize)
    : output(output),
      stream(stream),
      mediaTime(mediaTime),
      keyFrame(keyFrame),
      timestamp(timestamp),
      recordSize(recordSize) {}

// Runs the bookkeeping when the asynchronous write reports completion, with the values captured
// when it was queued. It uses a plain pointer, so the ASFOutput must still exist at that time; the
// destructor therefore flushes before it tears anything down.
void ASFOutput::AsyncIONotify::done() { output->recordFrame(stream, mediaTime, keyFrame, timestamp, recordSize); }

ASFOutput::ASFOutput(JSocket* file, const char* name) : FileOutput(file) {
  const uint32_t block = directIOBlockOf(file);
  fast = dynamic_cast<JFastIOSocket*>(file);
  fileInfo = new ASFFileInfo(name, block);
}

// The delegated constructor has finished by the time open() runs, so an exception from open() does
// run ~ASFOutput. With no parts given, the streams are added later through addStream and begin.
ASFOutput::ASFOutput(JSocket* file, const StreamVideoPart* video, const StreamAudioPart* audio) : ASFOutput(file, "") {
  if (video != nullptr || audio != nullptr) open(video, audio, nullptr);
}

ASFFileInfo* ASFOutput::info() const { return static_cast<ASFFileInfo*>(fileInfo); }

// Returns the stream number, counted from 1. A frame duration of 40 ms gives a rate of 25; no
// descriptor or no duration gives 0. Until begin hands the descriptor over, this object owns it
// and the destructor releases it with free.
int ASFOutput::addStream(StreamInfo* descriptor) {
  auto entry = std::make_unique<OutputStream>();
  entry->descriptor = descriptor;
  const double duration = descriptor != nullptr ? StreamInfo::frameDurationMs(descriptor) : 0;
  entry->frameRate = duration > 0 ? 1000 / duration : 0;
  outputs.push_back(std::move(entry));
  return static_cast<int>(outputs.size());
}

JParams* ASFOutput::streamParams(int stream) {
  if (stream < 1 || stream > static_cast<int>(outputs.size())) return nullptr;
  return &outputs[stream - 1]->params;
}

// Turns the collected streams into header records, writes the first header and opens the data
// object. Streams and their parameters must be complete by now, since both are copied into the
// FileInfo and the header here.
void ASFOutput::begin(const FileAttributes* attributes) {
  ASFFileInfo* asf = info();
  ASFHeader* header = asf->header;
  const int count = static_cast<int>(outputs.size());
  asf->setStreamCount(count);
  asf->mappedIndex.assign(count, 0);
  header->streamCount = static_cast<uint16_t>(count);
  header->streams.assign(count, ASFStreamProperties{});
  for (int i = 0; i < count; ++i) {
    OutputStream& entry = *outputs[i];
    StreamRecord& record = asf->streams[i];
    record.descriptor = entry.descriptor;
    // From here on the stream record holds the descriptor, and the flag stops the destructor from
    // freeing it as well.
    entry.handedOver = true;
    record.indexKind = StreamRecord::kIndexTimed;
    record.params.addAll(entry.params);
    ASFStreamProperties& p = header->streams[i];
    p.flags = 7;
    p.streamNumber = static_cast<uint16_t>(i + 1);
    const StreamInfo* d = entry.descriptor;
    if (d != nullptr) {
      uint32_t numerator = 0;
      uint32_t denominator = 0;
      StreamInfo::frameDuration(d, &numerator, &denominator);
      // A zero in either part would later serve as a divisor or give frames no length, so the
      // record keeps its own values.
      if (numerator != 0 && denominator != 0) {
        record.durationNumerator = numerator;
        record.durationDenominator = denominator;
      }
    }
    if (d != nullptr && d->type == kStreamTypeVideo) {
      p.streamType = kAsfVideoStream;
      // Remembers the first video stream; the 0 test leaves it alone when further ones follow.
      if (asf->videoStream == 0) asf->videoStream = i + 1;
      p.typeSpecific = asfVideoTypeData(d, entry.frameRate);
    } else if (d != nullptr && d->type == kStreamTypeAudio) {
      p.streamType = kAsfAudioStream;
      if (asf->audioStream == 0) asf->audioStream = i + 1;
      p.typeSpecific = asfAudioTypeData(d);
    } else {
      p.streamType = kAsfOtherStream;
    }
    if (!entry.params.getNames().empty()) {
      std::string text;
      entry.params.toString(text, ',');
      ASFStreamExtension& extension = p.extensions.emplace_back();
      extension.kind = kAsfParameterText;
      extension.data.assign(text.begin(), text.end());
      // The stored text ends with a zero byte, which counts towards the length of the extension
      // data.
      extension.data.push_back(0);
    }
  }
  ASFFileProperties& f = header->fileProperties;
  // completeHeader clears bit 0 again, so the bit remains set in a file whose final header was not
  // written.
  f.flags = 3;
  // Stores the block size as an exponent in the top byte: 4096 is 2 to the 12th, giving 4, and 512
  // gives 1. The lower limit of 512 keeps the subtraction from going below zero.
  if (asf->directIO) f.flags |= (log2Of(asf->blockSize) - 8) << 24;
  f.mustBeZero = 0;
  if (!asf->params.getNames().empty()) {
    header->parameterText = std::make_unique<std::string>();
    asf->params.toString(*header->parameterText, ',');
  }

  std::vector<uint8_t> bytes = asfBuildHeader(header);
  // Taken before the data object's head is appended to the same vector. rewriteHeader compares
  // against this size and works out the size of the data object from it.
  asf->headerSize = bytes.size();
  ASFByteWriter out(bytes);
  out.guid(kAsfDataObject);
  // Placeholder for the size, filled in by rewriteHeader. Readers take 0 as a file that was not
  // closed.
  out.u64(0);
  if (asf->directIO) {
    blockBuffer = static_cast<uint8_t*>(alignedAlloc(asf->blockSize, asf->blockSize));
    if (blockBuffer == nullptr) throw new JTextError("out of memory", kSource, __LINE__);
    // The rounded length is returned, so the first record starts on a block boundary.
    asf->dataStart = writeBlocks(bytes.data(), bytes.size());
  } else {
    writeAll(*file, bytes.data(), bytes.size());
    asf->dataStart = bytes.size();
  }
  // Set after the writes, so that the destructor adds indexes and a final header only to a file
  // that has its first one.
  begun = true;
  FileOutput::begin(attributes);
}

// Has to run before outputs[stream - 1] is touched and before the size is packed into 24 bits.
void ASFOutput::checkFrame(int stream, uint32_t size) const {
  if (stream < 1 || stream > static_cast<int>(outputs.size()) || size > kLargestPayload)
    throw new JTextError(kSource, __LINE__, "invalid frame: stream %d, %u bytes", stream, size);
}

// Copies the data into an aligned buffer, which satisfies direct I/O whatever the address of
// `data`, and pads the last block with zeros. The result is the number of bytes written, padding
// included.
uint64_t ASFOutput::writeBlocks(const void* data, uint64_t size) {
  const uint32_t block = info()->blockSize;
  const uint64_t rounded = roundUp(size, block);
  AlignedBlock buffer(rounded, block);
  std::memcpy(buffer.data, data, static_cast<size_t>(size));
  writeAll(*file, buffer.data, rounded);
  return rounded;
}

void ASFOutput::writeSample(int stream, uint32_t size, const void* data, uint32_t mediaTime, uint32_t, bool keyFrame,
                            uint64_t timestamp, uint32_t flags) {
  checkFrame(stream, size);
  OutputStream& entry = *outputs[stream - 1];
  // The record head is a frame header: the stream in the length's top byte, the flags as its number.
  FrameHeader head = {};
  // For stream 2 and 1000 bytes the word is 0x010003E8, which ASFInput splits up again.
  head.setLength(static_cast<uint32_t>(stream - 1) << 24 | size);
  head.setNumber(flags);
  head.timestamp = timestamp | (keyFrame ? kKeyBit : 0);
  const uint32_t recordSize = size + FrameHeader::kSize;
  if (recordSize > entry.largestRecord) entry.largestRecord = recordSize;
  const uint64_t stamp = timestamp & ~kKeyBit;
  if (fast != nullptr) {
    fast->write(&head, FrameHeader::kSize);
    // The notification hangs on the payload alone, so a record made of two writes is entered once.
    // recordFrame is not called directly on this path.
    fast->writeAsync(data, static_cast<int32_t>(size),
                     new AsyncIONotify(this, stream, mediaTime, keyFrame, stamp, recordSize));
  } else if (blockBuffer == nullptr) {
    writeAll(*file, &head, FrameHeader::kSize);
    writeAll(*file, data, size);
    recordFrame(stream, mediaTime, keyFrame, stamp, recordSize);
  } else {
    const uint32_t block = info()->blockSize;
    // The buffer still holds the previous record, whose bytes would otherwise end up in the
    // padding.
    std::memset(blockBuffer, 0, block);
    std::memcpy(blockBuffer, &head, FrameHeader::kSize);
    if (recordSize <= block) {
      std::memcpy(blockBuffer + FrameHeader::kSize, data, size);
      writeAll(*file, blockBuffer, block);
    } else {
      // With a 32-byte head, blocks of 512 and 1000 bytes of payload, 480 go into the first block
      // and 520 into two more. The file grows by 1536 bytes, which is also 1032 rounded up, as
      // passed to recordFrame.
      const uint32_t first = block - FrameHeader::kSize;
      std::memcpy(blockBuffer + FrameHeader::kSize, data, first);
      writeAll(*file, blockBuffer, block);
      writeBlocks(static_cast<const uint8_t*>(data) + first, size - first);
    }
    recordFrame(stream, mediaTime, keyFrame, stamp, static_cast<uint32_t>(roundUp(recordSize, block)));
  }
  if (mediaTime > largestMediaTime) largestMediaTime = mediaTime;
}

void ASFOutput::writeChunk(int stream, const FrameHeader* frame, uint32_t mediaTime, uint32_t frameDuration,
                           bool keyFrame) {
  // The chunk goes out with its own frame header as the record head. Its length has a zero top
  // byte once checkFrame has passed it, and zero there means stream 1. Other streams need a head
  // with their number in it, so they take the base class path.
  if (stream != 1) {
    FileOutput::writeChunk(stream, frame, mediaTime, frameDuration, keyFrame);
    return;
  }
  const uint32_t payload = frame->getLength();
  checkFrame(stream, payload);
  OutputStream& entry = *outputs[0];
  const uint32_t recordSize = payload + FrameHeader::kSize;
  if (recordSize > entry.largestRecord) entry.largestRecord = recordSize;
  const uint64_t stamp = frame->getTimestamp();
  if (fast != nullptr) {
    fast->writeAsync(frame, static_cast<int32_t>(recordSize),
                     new AsyncIONotify(this, stream, mediaTime, keyFrame, stamp, recordSize));
  } else if (blockBuffer == nullptr) {
    writeAll(*file, frame, recordSize);
    recordFrame(stream, mediaTime, keyFrame, stamp, recordSize);
  } else {
    // Direct I/O takes aligned buffers only, so the frame is copied into zero-padded blocks.
    const uint64_t written = writeBlocks(frame, recordSize);
    recordFrame(stream, mediaTime, keyFrame, stamp, static_cast<uint32_t>(written));
  }
  if (mediaTime > largestMediaTime) largestMediaTime = mediaTime;
}

// The index entry must be added before dataSize grows, because the old dataSize is the position of
// this record. It has to be called in file order, once per record, with the padded size in
// direct-I/O mode.
void ASFOutput::recordFrame(int stream, uint32_t mediaTime, bool keyFrame, uint64_t timestamp, uint32_t recordSize) {
  ASFFileInfo* asf = info();
  JAutoLock guard(asf->lock);
  addTimedIndexEntry(stream, mediaTime, keyFrame, asf->dataSize, timestamp);
  outputs[stream - 1]->bytes += recordSize;
  asf->dataSize += recordSize;
}

void ASFOutput::writeIndexes() {
  ASFFileInfo* asf = info();
  // One object per stream in stream order, as readers give the n-th one to stream n: a stream
  // without entries before the last indexed one gets an empty object.
  int last = 0;
  for (int i = 0; i < asf->streamCount; ++i)
    if (asf->streams[i].index != nullptr) last = i + 1;
  std::vector<uint8_t> bytes;
  ASFByteWriter out(bytes);
  for (int i = 0; i < last; ++i) {
    const StreamRecord& s = asf->streams[i];
    const uint32_t entries = s.index != nullptr ? s.frameCount : 0;
    out.guid(kAsfTimedIndexObject);
    // An object is its 24-byte head plus 16 bytes per entry, so 100 entries make 1624 bytes.
    out.u64(24 + uint64_t{entries} * 16);
    out.bytes(s.index, size_t{entries} * 16);
  }
  if (asf->directIO) {
    // The extra 24 bytes guarantee room for the head of the padding object. For 1624 bytes of
    // indexes and blocks of 512 the total becomes 2048.
    const uint64_t rounded = roundUp(bytes.size() + 24, asf->blockSize);
    out.guid(kAsfPaddingObject);
    // The vector already contains the 16-byte GUID written above, hence the + 16. In the example
    // this gives 2048 - 1640 + 16 = 424, and 1624 + 424 is 2048 again.
    out.u64(rounded - bytes.size() + 16);
    bytes.resize(static_cast<size_t>(rounded), 0);
    writeBlocks(bytes.data(), bytes.size());
  } else if (!bytes.empty()) {
    writeAll(*file, bytes.data(), bytes.size());
  }
}

// Derives the rates and sizes from the totals kept while writing. It fills in existing fields and
// adds no variable-length data, so that the rebuilt header can keep the size of the first one.
void ASFOutput::completeHeader() {
  ASFFileInfo* asf = info();
  ASFHeader* header = asf->header;
  ASFFileProperties& f = header->fileProperties;
  uint64_t totalBytes = 0;
  uint32_t totalFrames = 0;
  uint64_t largest = 0;
  double peak = 0;
  for (int i = 0; i < asf->streamCount; ++i) {
    const OutputStream& entry = *outputs[i];
    const StreamRecord& s = asf->streams[i];
    ASFStreamProperties& p = header->streams[i];
    // An estimate that assumes the largest record at every frame: 5000 bytes at 25 frames per
    // second give 1000000 bits per second.
    const double streamPeak = static_cast<double>(entry.largestRecord) * 8 * entry.frameRate;
    // Media time is in milliseconds. Adding 1 avoids a division by zero for a single frame at time
    // 0: 125000 bytes with a largest time of 999 make 1000000 bits in one second.
    p.averageBitRate = clampU32(static_cast<double>(entry.bytes) * 8 / ((largestMediaTime + 1.0) * 0.001));
    p.peakBitRate = clampU32(streamPeak);
    p.averageRecordSize = s.frameCount != 0 ? static_cast<uint32_t>(entry.bytes / s.frameCount) : 0;
    p.largestRecordSize = static_cast<uint32_t>(entry.largestRecord);
    p.firstTime = s.firstTime.value;
    p.lastTime = s.lastTime.value;
    totalBytes += entry.bytes;
    totalFrames += s.frameCount;
    if (entry.largestRecord > largest) largest = entry.largestRecord;
    // The file's peak rate is that of its most demanding stream, not the sum over the streams.
    if (streamPeak > peak) peak = streamPeak;
  }
  f.flags &= ~1u;
  f.mustBeZero = 0;
  f.mediaTime = f.mediaTime2 = largestMediaTime;
  f.peakBitRate = clampU32(peak);
  f.averageRecordSize = totalFrames != 0 ? static_cast<uint32_t>(totalBytes / totalFrames) : 0;
  f.largestRecordSize = static_cast<uint32_t>(largest);
  f.totalFrames = totalFrames;
}

// Expects the socket to be back at the start of the file and the header fields to be final.
void ASFOutput::rewriteHeader() {
  ASFFileInfo* asf = info();
  std::vector<uint8_t> bytes = asfBuildHeader(asf->header);
  // Written in place over the first header: another size would overwrite frame records.
  if (bytes.size() != asf->headerSize) {
    log(11, "ASF header changed size; the file keeps its first header", kSource, __LINE__, "ASFOutput", nullptr);
    return;
  }
  ASFByteWriter out(bytes);
  out.guid(kAsfDataObject);
  // The object spans its own head, the padding up to the first record and the records. A 600-byte
  // header in blocks of 512 puts dataStart at 1024, so 424 is added to dataSize; without direct
  // I/O it is 24.
  out.u64(asf->dataStart - asf->headerSize + asf->dataSize);
  if (asf->directIO) {
    writeBlocks(bytes.data(), bytes.size());
  } else {
    writeAll(*file, bytes.data(), bytes.size());
  }
}

ASFOutput::~ASFOutput() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  try {
    if (begun) {
      if (!info()->directIO) file->flush();  // the fast writer runs every notification first
      // Must come before the rewind, as the indexes belong directly behind the last record.
      writeIndexes();
      // A socket that cannot go back leaves the file with its first header and a data size of 0.
      if (file->rewind() >= 0) {
        completeHeader();
        rewriteHeader();
      }
    }
  } catch (JError* error) {
    // An exception leaving a destructor would end the program, so the error is logged and the
    // releases below still run.
    logCatch(error, kSource, __LINE__);
  }
  delete file;
  file = nullptr;
  alignedFree(blockBuffer);
  // Streams whose descriptor was not passed on, for instance because begin was not called, still
  // own it here.
  for (const auto& entry : outputs)
    if (!entry->handedOver) std::free(entry->descriptor);
}
