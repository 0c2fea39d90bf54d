// WAVEFileInfo.cpp - the RIFF "WAVE" header walk: "fmt " gives the stream, "data" its size.
#include "kvapi/kviofilters/WAVEIO/WAVEFileInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvapi/kviofilters/WAVEIO/WAVEFormat.h"
#include "kvapi/kviofilters/WAVEIO/WAVEInput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

// Walks the chunks of a WAVE file from the front until "data" is found, and derives from them the
// frame size, frame count and data start that WAVEInput works with. "fmt " must come first,
// because its block size and rate decide how the data is divided into frames; other chunks are
// stepped over. dataStart is counted by hand alongside each read and seek, so the two must advance
// together. The second constructor serves the writer, which fills in the same fields as it
// records.
constexpr char kSource[] = "kvapi/kviofilters/WAVEIO/WAVEInput";
constexpr uint32_t kMinFormatSize = 16;   // a wave format without cbSize
constexpr uint32_t kWaveFormatSize = 18;  // with cbSize
constexpr uint32_t kMaxFormatSize = 18 + 0xFFFF;
// 25 ms of 192 kHz audio in 8 channels of 32 bits is 153 600 bytes; far larger frames are damage.
constexpr uint64_t kMaxFrameSize = 1 << 20;

[[noreturn]] void invalidFormat(int line) { throw new JTextError("invalid wave format", kSource, line); }

// Reads exactly `length` bytes; false when the file ends first.
bool readExactly(JFileSocket* file, void* buffer, uint32_t length) {
  // A negative result becomes a huge unsigned value, so a failed read is reported like a short
  // one.
  return length == 0 || static_cast<uint32_t>(file->read(buffer, static_cast<int32_t>(length))) == length;
}

}  // namespace

WAVEFileInfo::WAVEFileInfo(const char* name) : FileInfo(name, true) {
  kind = kKindWave;
  setStreamCount(1);
}

WAVEFileInfo::WAVEFileInfo(JFileSocket* file, uint32_t kindValue, const char* name) : FileInfo(name, false) {
  kind = kKindWave;
  setStreamCount(1);
  StreamRecord& record = streams[0];
  if (kindValue != kKindWave) {
    // The middle word, the RIFF size, is not checked, so a file whose sizes are still 0 can be
    // opened.
    uint32_t riff[3];
    if (!readExactly(file, riff, sizeof riff) || riff[0] != kWaveRiffId || riff[2] != kWaveFormType)
      invalidFormat(__LINE__);
  }
  // Starts at 12 in both cases, since the caller has already consumed those bytes when the kind is
  // given.
  dataStart = kWaveRiffHeaderSize;
  for (;;) {
    uint32_t chunk[2];
    if (!readExactly(file, chunk, sizeof chunk)) invalidFormat(__LINE__);
    dataStart += kWaveChunkHeaderSize;
    const uint32_t id = chunk[0];
    const uint32_t size = chunk[1];
    if (id == kWaveFmtId) {
      if (size < kMinFormatSize || size > kMaxFormatSize) invalidFormat(__LINE__);
      // At least 18 zeroed bytes are held, so a 16-byte chunk reads back with a cbSize of 0.
      std::vector<uint8_t> format(std::max(size, kWaveFormatSize), 0);
      if (!readExactly(file, format.data(), size)) invalidFormat(__LINE__);
      dataStart += size;
      if (size & 1) {  // RIFF pads odd chunks
        file->seek64(1, 1);
        ++dataStart;
      }
      StreamWaveFormat* wfx = reinterpret_cast<StreamWaveFormat*>(format.data());
      const uint32_t extra = size > kWaveFormatSize ? size - kWaveFormatSize : 0;
      if (wfx->wFormatTag == kWaveFormatPcm) {
        if (size == kWaveFormatSize && wfx->cbSize != 0) invalidFormat(__LINE__);
        wfx->cbSize = 0;
      } else {
        // cbSize may not claim more than the chunk carried: with a size of 20 and a cbSize of 22,
        // it becomes 2.
        wfx->cbSize = static_cast<uint16_t>(std::min<uint32_t>(wfx->cbSize, extra));
      }
      // A repeated "fmt " chunk replaces the earlier descriptor.
      std::free(record.descriptor);
      record.descriptor =
          StreamInfo::makeAudio(wfx, waveFrameSamples(wfx->nSamplesPerSec), static_cast<int32_t>(extra));
      if (record.descriptor == nullptr) throw new JTextError("Out of memory", kSource, __LINE__);
    } else if (id == kWaveDataId) {
      if (record.descriptor == nullptr) invalidFormat(__LINE__);
      const StreamAudioPart& audio = record.descriptor->audio;
      const uint64_t bytes = uint64_t{audio.wfx.nBlockAlign} * audio.chunk;
      // A rate below 40 gives 0 samples per frame and is stopped here, before the division by
      // frameSize below.
      if (bytes == 0 || bytes > kMaxFrameSize) invalidFormat(__LINE__);
      frameSize = static_cast<uint32_t>(bytes);
      StreamInfo::frameDuration(record.descriptor, &record.durationNumerator, &record.durationDenominator);
      // A size past the end of the file (a cut copy) counts only the data that is there.
      uint64_t fileSize = 0;
      file->getFileInfo(nullptr, &fileSize, nullptr, nullptr, nullptr);
      const uint64_t present = fileSize > dataStart ? fileSize - dataStart : 0;
      dataSize = std::min<uint64_t>(size, present);
      // Rounds up so that a short last frame counts: 10000 bytes in frames of 4408 make 3.
      record.frameCount = static_cast<uint32_t>((dataSize + frameSize - 1) / frameSize);
      // Tests the size stored in the chunk, not the clipped dataSize, so a cut copy does not pass
      // for a growing file.
      indexWhileReading = size == 0;
      audioStream = 1;
      return;
    } else {
      // The sum is made in 64 bits so that it cannot wrap before the range check; a chunk of 27
      // bytes skips 28.
      const uint64_t skipped = uint64_t{size} + (size & 1);
      if (dataStart + skipped > UINT32_MAX) invalidFormat(__LINE__);
      file->seek64(static_cast<int64_t>(skipped), 1);
      dataStart += static_cast<uint32_t>(skipped);
    }
  }
}

FileInput* WAVEFileInfo::openInput() {
  // The socket is opened before the reader is counted, so a failed open leaves the count
  // unchanged.
  JFileSocket* socket = new JFileSocket(fileName(), 0, true);
  addReader();
  return new WAVEInput(socket, this);
}
