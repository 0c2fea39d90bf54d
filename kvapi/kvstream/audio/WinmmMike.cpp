// WinmmMike.cpp - opening the input, the capture thread and the release of held chunks.
#include "kvapi/kvstream/audio/WinmmMike.h"

#include <cstring>
#include <string>

#include "kvapi/kvstream/audio/WaveResult.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/jstreambuffer/js_publish.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "kvapi/kvutils/mp3/JMP3Encoder.h"

namespace {

// Records from a waveform input through three device buffers used in rotation. Both constructors
// settle the capture format and buffer size first and then call open, which queues the buffers and
// starts the thread. That thread takes finished buffers in ring order, publishes their audio as
// PCM or MP3 and queues them again. PCM is recorded directly behind the frame header of a stream
// chunk, while MP3 mode records into private buffers and encodes from there. The destructor must
// end the thread before closeInput, because both use the device handle, the headers and the held
// chunks.
constexpr int kTimeCritical = 15;
constexpr int kHighest = 2;

StreamInfo* mp3Descriptor(JMP3Encoder& encoder) {
  // Packed so that the MP3 extension follows the wave format without a gap, since makeAudio is
  // handed only the address of the first part.
  struct __attribute__((packed)) {
    StreamWaveFormat wfx;
    StreamMp3Format mp3;
  } format{};
  // The average byte rate is the bit rate divided by 8: 64000 gives 8000. The last field announces
  // the size of the extension behind it.
  format.wfx = {static_cast<uint16_t>(kWaveFormatMp3),
                static_cast<uint16_t>(encoder.channels()),
                static_cast<uint32_t>(encoder.sampleRate()),
                static_cast<uint32_t>(encoder.bitrate() / 8),
                1,
                0,
                sizeof(StreamMp3Format)};
  format.mp3 = {1, 2, static_cast<uint16_t>(encoder.frameBytes()), 1, 0};
  return StreamInfo::makeAudio(&format.wfx, WinmmMike::kMp3ChunkPayload, -1);
}

}  // namespace

WinmmMike::WinmmMike(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk,
                     uint32_t dev)
    : Mike(nullptr, "WinmmMike"), JThread("WinmmMike - on channel=" + std::to_string(dev)) {
  setAudioInfo(samplesPerSec, bitsPerSample, channels, samplesPerChunk);
  // The capture format is read back from the stream's own descriptor, so the device records what
  // readers are told they get.
  const StreamWaveFormat& w = info->audio.wfx;
  captureFormat = {w.wFormatTag, w.nChannels, w.nSamplesPerSec, w.nAvgBytesPerSec, w.nBlockAlign, w.wBitsPerSample, 0};
  samplesPerBuffer = static_cast<int32_t>(info->audio.chunk);
  open(dev);
}

WinmmMike::WinmmMike(uint32_t dev, int32_t bitrate, int32_t sampleRate, int32_t channels, bool useReservoir)
    : Mike(nullptr, "WinmmMike"), JThread("WinmmMike - on channel=" + std::to_string(dev)) {
  // Only a pair of zeros is looked up in the table. A zero sample rate with a channel count given
  // goes to the encoder's init unchanged.
  if (sampleRate == 0 && channels == 0) {
    if (!JMP3::frameInfo(bitrate, &sampleRate, &channels, nullptr))
      throw new JTextError("unsupported MP3 bitrate", __FILE__, __LINE__);
  } else if (channels == 0) {
    channels = 1;
  }
  encoder = new JMP3Encoder;
  try {  // the destructor does not run for a constructor that throws
    // This has to come first: the descriptor, the capture format and the buffer size below are all
    // read from the initialised encoder.
    encoder->init(bitrate, sampleRate, channels, useReservoir);
    setStreamInfo(mp3Descriptor(*encoder));
    const WORD align = static_cast<WORD>(encoder->channels() * 2);
    captureFormat = {WAVE_FORMAT_PCM,
                     static_cast<WORD>(encoder->channels()),
                     static_cast<DWORD>(encoder->sampleRate()),
                     DWORD(align) * encoder->sampleRate(),
                     align,
                     16,
                     0};
    // One device buffer is one encoder frame, so handleDone can make a single encode call for each
    // buffer.
    samplesPerBuffer = encoder->samplesPerFrame();
    open(dev);
  } catch (...) {
    delete encoder;
    encoder = nullptr;
    throw;
  }
}

WinmmMike::~WinmmMike() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  // A value of 2 means that the thread has ended or was never started. The flag is set before the
  // event, so the woken thread sees it.
  if (stopping.load() == 0) {
    stopping.store(1);
    bufferEvent.set();
  }
  join();
  closeInput();
  delete encoder;
}

uint32_t WinmmMike::getDeviceCount() { return waveInGetNumDevs(); }

uint8_t* WinmmMike::chunkOf(int32_t slot) const { return buffer->slots[slot].block.address(); }

void WinmmMike::assignChunk(int32_t index, int32_t slot) {
  // Either negative slot value selects the private buffer. A real slot is remembered here so that
  // closeInput can give it back, and the device writes behind the frame header, which handleDone
  // fills in later.
  heldSlots[index] = slot;
  headers[index].lpData =
      reinterpret_cast<LPSTR>(slot >= 0 ? chunkOf(slot) + FrameHeader::kSize : privateBuffers[index].data());
}

void WinmmMike::open(uint32_t dev) {
  const uint32_t bufferBytes = uint32_t(captureFormat.nBlockAlign) * samplesPerBuffer;
  try {
    checkWaveIn(waveInOpen(&input, dev == 0 ? WAVE_MAPPER : dev - 1, &captureFormat,
                           static_cast<DWORD_PTR>(bufferEvent.handle), 0, CALLBACK_EVENT),
                "waveInOpen");
    if (encoder != nullptr)
      init(kMp3ChunkPayload + FrameHeader::kSize, 5, false, 1, false);
    else
      init(bufferBytes + FrameHeader::kSize, 8, false, 3, false);
    for (int32_t i = 0; i < kHeaderCount; ++i) {
      headers[i] = WAVEHDR{};
      // PCM mode needs these buffers too, because assignChunk may fall back to one whenever no
      // chunk is free.
      privateBuffers[i].assign(bufferBytes, 0);
      if (encoder != nullptr)
        assignChunk(i, kSlotPrivate);
      else
        assignChunk(i, js_publishget(buffer, -1));
      headers[i].dwBufferLength = bufferBytes;
      checkWaveIn(waveInPrepareHeader(input, &headers[i], sizeof(WAVEHDR)), "waveInPrepareHeader");
      checkWaveIn(waveInAddBuffer(input, &headers[i], sizeof(WAVEHDR)), "waveInAddBuffer");
    }
    checkWaveIn(waveInStart(input), "waveInStart");
  } catch (...) {
    // Undoes a partial set-up. It returns at once if the device was never opened.
    closeInput();
    throw;
  }
  // Must precede start, because run leaves its loop as soon as the value is not 0.
  stopping.store(0);
  start(encoder != nullptr ? kHighest : kTimeCritical);
}

void WinmmMike::closeInput() {
  if (input == nullptr) return;
  try {
    // The reset makes the device return its queued buffers. A buffer that is still queued cannot
    // be unprepared.
    checkWaveIn(waveInReset(input), "waveInReset");
    for (int32_t i = 0; i < kHeaderCount; ++i) {
      if (headers[i].dwFlags & WHDR_PREPARED)
        checkWaveIn(waveInUnprepareHeader(input, &headers[i], sizeof(WAVEHDR)), "waveInUnprepareHeader");
      if (heldSlots[i] >= 0) {
        // Given back unpublished: no reader ever sees what was half recorded.
        buffer->slots[heldSlots[i]].sequence.store(kJsFree, std::memory_order_relaxed);
        js_unlock(buffer, heldSlots[i], kJsWriterBit);
      }
      heldSlots[i] = kSlotNone;
    }
    // The member is cleared before the call, so a failing close leaves no stale handle behind.
    HWAVEIN closing = input;
    input = nullptr;
    checkWaveIn(waveInClose(closing), "waveInClose");
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    input = nullptr;
  }
}

// Expects a header that is already unprepared. Everything but the data pointer is zeroed, which
// drops the flags and byte count of the last recording before the header is prepared again.
void WinmmMike::requeue(int32_t index) {
  WAVEHDR& h = headers[index];
  LPSTR data = h.lpData;
  h = WAVEHDR{};
  h.lpData = data;
  h.dwBufferLength = uint32_t(captureFormat.nBlockAlign) * samplesPerBuffer;
  checkWaveIn(waveInPrepareHeader(input, &h, sizeof h), "waveInPrepareHeader");
  checkWaveIn(waveInAddBuffer(input, &h, sizeof h), "waveInAddBuffer");
}

uint64_t WinmmMike::audioTime(uint64_t start, uint64_t buffers) const {
  // Working from the total count keeps rounding from adding up. At 44100 Hz and 1152 samples, 1000
  // buffers give 26122448 microseconds, while adding a truncated 26122 each time would fall 448
  // behind.
  return start + buffers * uint64_t(samplesPerBuffer) * 1000000 / captureFormat.nSamplesPerSec;
}

void WinmmMike::handleDone(int32_t index, uint32_t* counter, uint64_t start, uint8_t** output) {
  WAVEHDR& h = headers[index];
  // Counts dropped buffers as well, so after a drop the PCM time stamps show the gap although the
  // frame numbers stay consecutive.
  const uint64_t recordedBefore = buffersRecorded++;
  checkWaveIn(waveInUnprepareHeader(input, &h, sizeof h), "waveInUnprepareHeader");
  if (encoder != nullptr) {
    // When the encoder returns no frame, the write buffer is kept for the next call instead of
    // being taken again.
    if (*output == nullptr) *output = getWriteBuffer();
    auto* frame = reinterpret_cast<FrameHeader*>(*output);
    const uint32_t f = *counter;
    // The low 20 bits of the counter are sent: 0x12345 becomes 0x51, 0x23, 0x45.
    const uint8_t ancillary[3] = {static_cast<uint8_t>(0x50 | ((f >> 16) & 0x0F)), static_cast<uint8_t>(f >> 8),
                                  static_cast<uint8_t>(f)};
    const int32_t n = encoder->encode(reinterpret_cast<const int16_t*>(h.lpData), frame->payload(), 3, ancillary);
    if (n > 0) {
      frame->setLength(static_cast<uint32_t>(n));
      // The frame number starts at 1, while the ancillary counter and the time stamp use f, which
      // starts at 0.
      frame->setNumber(f + 1);
      frame->timestamp = 0;
      frame->setTimestamp(audioTime(start, f));
      ++*counter;
      publish(1, 0);
      *output = nullptr;
    }
  } else if (heldSlots[index] < 0) {
    logf(11, "WinmmMike: no free chunk, %u bytes of audio dropped", h.dwBytesRecorded);
    assignChunk(index, js_publishget(buffer, -1));
  } else {
    const int32_t slot = heldSlots[index];
    auto* frame = reinterpret_cast<FrameHeader*>(chunkOf(slot));
    frame->setLength(uint32_t(captureFormat.nBlockAlign) * samplesPerBuffer);
    frame->setNumber(++*counter);
    frame->timestamp = 0;
    frame->setTimestamp(audioTime(start, recordedBefore));
    // What JStream::publish stamps for its readers' frame ages.
    buffer->slots[slot].time.store(static_cast<uint32_t>(JTime::preciseNow().toMilliseconds()),
                                   std::memory_order_relaxed);
    buffer->slots[slot].tag.store(0, std::memory_order_relaxed);
    // Publishes this chunk and takes the next in one call, so length, number and times must be
    // complete before it.
    assignChunk(index, js_publishget(buffer, slot));
  }
  // Comes last: the device may overwrite the buffer from here on, and its data pointer may just
  // have changed.
  requeue(index);
}

void WinmmMike::run() {
  // Taken once; every time stamp is counted from this value.
  const uint64_t start = JTime::now().value;
  uint32_t counter = 0;
  uint8_t* output = nullptr;
  try {
    while (stopping.load() == 0) {
      // The header's done flag decides, not the event, so one wake-up can serve several buffers
      // and a wake-up without a finished one does no harm.
      for (int32_t k = 0; k < kHeaderCount && waveHeaderDone(headers[doneIndex]) && stopping.load() == 0; ++k) {
        handleDone(doneIndex, &counter, start, &output);
        doneIndex = (doneIndex + 1) % kHeaderCount;
      }
      bufferEvent.wait();
    }
  } catch (...) {
    if (output != nullptr) releaseWriteBuffer();
    stopping.store(2);
    throw;
  }
  // Still set when the encoder took a write buffer but returned no frame for it.
  if (output != nullptr) releaseWriteBuffer();
  stopping.store(2);
}

int32_t WinmmMike::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  // A command that forAnotherClass does not claim for this class goes on to JStream; otherwise the
  // result it filled in is returned.
  return forAnotherClass(command, "WinmmMike", &result) ? JStream::control(command, reply, replyLength) : result;
}
