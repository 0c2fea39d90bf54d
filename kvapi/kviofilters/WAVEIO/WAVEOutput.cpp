// WAVEOutput.cpp - the WAVE header, the samples and the final sizes.
#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvapi/kviofilters/WAVEIO/WAVEFileInfo.h"
#include "kvapi/kviofilters/WAVEIO/WAVEFormat.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"

namespace {

// Records PCM samples behind a provisional header and completes that header when the writer is
// destroyed. The order is addStream, begin, any number of writeSample calls, then destruction.
// begin fixes dataStart from the descriptor, and writeHeader builds exactly that many bytes, so
// the second header covers the first without touching the samples. This relies on the descriptor's
// cbSize staying the same in between. The running dataSize supplies both final sizes.
constexpr char kSource[] = "kvapi/kviofilters/WAVEIO/WAVEOutput";
constexpr uint32_t kWaveFormatOffset = 20;
constexpr uint32_t kPlainFormatSize = 16;
constexpr uint32_t kWaveFormatSize = 18;

// F: 18 + cbSize when cbSize is not 0, else 16.
uint32_t formatChunkSize(const StreamInfo* descriptor) {
  const uint32_t cbSize = descriptor->audio.wfx.cbSize;
  return cbSize != 0 ? kWaveFormatSize + cbSize : kPlainFormatSize;
}

}  // namespace

WAVEOutput::WAVEOutput(JSocket* socket, const char* name) : FileOutput(socket) { fileInfo = new WAVEFileInfo(name); }

WAVEOutput::~WAVEOutput() {
  try {
    // Without a completed begin there is no header to replace.
    if (headerWritten) {
      WAVEFileInfo& wave = info();
      const uint64_t total = wave.dataStart + wave.dataSize;
      file->rewind();
      // The RIFF size leaves out its own 8 leading bytes: a dataStart of 44 and 10000 data bytes
      // give 10036.
      writeHeader(static_cast<uint32_t>(total - 8), static_cast<uint32_t>(wave.dataSize));
    }
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
  }
  // Outside the try block, so the socket is deleted even when rewriting the header failed.
  delete file;
  file = nullptr;
}

WAVEFileInfo& WAVEOutput::info() const { return *static_cast<WAVEFileInfo*>(fileInfo); }

int WAVEOutput::addStream(StreamInfo* descriptor) {
  if (descriptor == nullptr || descriptor->type != kStreamTypeAudio || descriptor->content != kContentPcm) {
    // The descriptor belongs to this call from the start and is freed on rejection too; the caller
    // must not use it after an error.
    std::free(descriptor);
    throw new JTextError("WAVE files can only be used with PCM encoded audio", kSource, __LINE__);
  }
  StreamRecord& record = fileInfo->streams[0];
  if (record.descriptor != nullptr) {
    std::free(descriptor);
    throw new JTextError("WAVE files can only contain one stream", kSource, __LINE__);
  }
  record.descriptor = descriptor;
  StreamInfo::frameDuration(descriptor, &record.durationNumerator, &record.durationDenominator);
  // 48000 Hz with 4-byte blocks gives 1200 * 4 = 4800 bytes.
  info().frameSize = waveFrameSamples(descriptor->audio.wfx.nSamplesPerSec) * descriptor->audio.wfx.nBlockAlign;
  fileInfo->audioStream = 1;
  return 1;
}

void WAVEOutput::begin(const FileAttributes* attributes) {
  FileOutput::begin(attributes);
  const StreamInfo* descriptor = fileInfo->streams[0].descriptor;
  if (descriptor == nullptr) throw new JTextError("no audio", kSource, __LINE__);
  // Must be set before writeHeader, which sizes its buffer by it; a 16-byte format gives 12 + 8 +
  // 16 + 8 = 44.
  info().dataStart = kWaveRiffHeaderSize + kWaveChunkHeaderSize + formatChunkSize(descriptor) + kWaveChunkHeaderSize;
  writeHeader(0, 0);
  headerWritten = true;
}

void WAVEOutput::writeHeader(uint32_t riffSize, uint32_t dataSize) {
  const StreamInfo* descriptor = fileInfo->streams[0].descriptor;
  const uint32_t formatSize = formatChunkSize(descriptor);
  std::vector<uint8_t> header(info().dataStart, 0);
  uint8_t* out = header.data();
  const uint32_t words[] = {kWaveRiffId, riffSize, kWaveFormType, kWaveFmtId, formatSize};
  std::memcpy(out, words, sizeof words);
  const uint32_t available = descriptor->infoSize - kWaveFormatOffset;
  // Copies no more than the descriptor holds; the rest of the chunk stays zero from the buffer's
  // initial fill.
  std::memcpy(out + sizeof words, descriptor->bytes() + kWaveFormatOffset, std::min(formatSize, available));
  const uint32_t data[] = {kWaveDataId, dataSize};
  std::memcpy(out + sizeof words + formatSize, data, sizeof data);
  file->write(out, static_cast<int32_t>(header.size()));
}

void WAVEOutput::writeSample(int, uint32_t size, const void* data, uint32_t, uint32_t, bool, uint64_t, uint32_t) {
  // Written before the totals change, so a write that throws is not counted.
  file->write(data, static_cast<int32_t>(size));
  WAVEFileInfo& wave = info();
  JAutoLock guard(wave.lock);
  wave.dataSize += size;
  // The count comes from the total, so samples need not match frames: three writes of 3000 bytes
  // with a frameSize of 4800 give 2. A frameSize of 0, from a rate below 40, leaves it unchanged.
  if (wave.frameSize != 0)
    wave.streams[0].frameCount = static_cast<uint32_t>((wave.dataSize + wave.frameSize - 1) / wave.frameSize);
}
