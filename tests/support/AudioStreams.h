// AudioStreams.h - audio streams fed by a test, and a reader that collects what a producer makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3Encoder.h"
#include "platform/win32.h"

// A heap stream of `queue` chunks for payloads of `maxPayload` bytes with the given descriptor.
class FedAudioStream : public JStream {
 public:
  FedAudioStream(StreamInfo* info, uint32_t maxPayload, int32_t queue)
      : JStream(maxPayload + FrameHeader::kSize, queue, false, 1, true) {
    setStreamInfo(info);
  }
  void put(const void* payload, uint32_t length, uint32_t number, uint64_t timestamp) {
    auto* header = reinterpret_cast<FrameHeader*>(getWriteBuffer());
    header->setLength(length);
    header->setNumber(number);
    header->timestamp = 0;
    header->setTimestamp(timestamp);
    std::memcpy(header->payload(), payload, length);
    publish(1, 0);
  }
};

// The MP3 descriptor that `encoder` describes.
inline StreamInfo* mp3Info(JMP3Encoder& encoder) {
  uint8_t* block = encoder.mp3WaveFormat();
  uint32_t word;
  std::memcpy(&word, block, sizeof word);
  StreamInfo* info = StreamInfo::makeAudio(reinterpret_cast<const StreamWaveFormat*>(block + 4), word, -1);
  std::free(block);
  return info;
}

struct CollectedFrame {
  uint32_t number;
  uint64_t timestamp;  // with the flag bit
  std::vector<uint8_t> payload;
};

// Reads every frame that `stream` publishes after attach. The constructor publishes an empty
// frame and reads it, so that the reads that follow take every frame in order.
// REQUIRES: nothing else writes `stream` while it is constructed.
class Collector : public StreamClient {
 public:
  explicit Collector(JStream* stream) {
    setTimeout(5000);
    connect(stream, nullptr);
    reinterpret_cast<FrameHeader*>(stream->getWriteBuffer())->setLength(0);
    stream->publish(1, 0);
    lockFrame();
    getFrameAt(nullptr, 0, 0);
    releaseFrame();
  }
  ~Collector() override { connect(nullptr, nullptr); }
  // Waits (at most 5 s each) for `count` more frames; false on a time-out.
  bool collect(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      try {
        const auto* header = reinterpret_cast<const FrameHeader*>(waitFrame(nullptr, nullptr, 0, 0));
        frames.push_back({header->getNumber(), header->timestamp,
                          std::vector<uint8_t>(header->payload(), header->payload() + header->getLength())});
        releaseFrame();
      } catch (JError* error) {
        delete error;
        releaseFrame();
        return false;
      }
    }
    return true;
  }
  int32_t lost() const { return lostFrames; }
  std::vector<CollectedFrame> frames;
};
