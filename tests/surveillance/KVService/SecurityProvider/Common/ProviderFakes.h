// ProviderFakes.h - a served medium for the provider tests: a PCM stream that the test fills,
// the sucker that pumps its frames with the 16-byte media header, and a provider whose
// packetizers are the standard ones.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kvapi/kvstream/audio/SoftMike.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Common/IMedia.h"
#include "surveillance/KVService/SecurityProvider/Common/IMediaSucker.h"
#include "surveillance/KVService/SecurityProvider/Common/IMediaSuckerNotify.h"
#include "surveillance/KVService/SecurityProvider/Common/IPacketizer.h"
#include "surveillance/KVService/SecurityProvider/Common/IProvider.h"

namespace providertest {

constexpr uint32_t kFrameBytes = 2048;
constexpr int32_t kFrameWaitMs = 50;

// Reads the stream's frames and hands each to `notify` as {16-byte header, payload}.
class StreamSucker : public kvsec_provider::IMediaSucker {
 public:
  StreamSucker(JStream* stream, kvsec_provider::IMediaSuckerNotify* notify, const kvsec_provider::SuckerParams& p)
      : params(p), stream(stream), notify(notify) {}
  ~StreamSucker() override { stopSucking(); }

  int32_t setParams(const kvsec_provider::SuckerParams& p) override {
    params = p;
    return 0;
  }
  int32_t getParams(kvsec_provider::SuckerParams& p) override {
    p = params;
    return 12;
  }
  int32_t getHeaderSize() override { return 16; }
  void startSucking() override {
    reader.connect(stream, nullptr);
    reader.setTimeout(kFrameWaitMs);
    start(0);
  }
  void stopSucking() override {
    stopping = true;
    stop();
    stopping = false;
    reader.connect(nullptr, nullptr);
  }

  kvsec_provider::SuckerParams params;

 protected:
  void setUp() override {}
  // The frame (and the reader's lock with it) is given back on the thread that took it.
  void tearDown() override { reader.releaseFrame(); }
  bool isRunnable() override { return true; }
  // A step waits a bounded time for its frame, so that a suspend never waits for long.
  void iterate() override {
    uint8_t* chunk = nullptr;
    try {
      chunk = reader.waitFrame(&stopping, nullptr, 0, 0);
    } catch (JTimeoutError* timeout) {
      delete timeout;
      return;
    }
    if (chunk == nullptr) return;
    const auto* frame = reinterpret_cast<const FrameHeader*>(chunk);
    const uint64_t stamp = frame->getTimestamp();
    std::memset(header, 0, sizeof header);
    std::memcpy(header + 4, &stamp, 8);
    std::memcpy(header + 12, &frame->number, 4);
    kvsec_provider::BufferList list = {{header, 16}, {chunk + FrameHeader::kSize, frame->getLength()}};
    notify->onFrame(list);
  }

 private:
  JStream* stream;
  kvsec_provider::IMediaSuckerNotify* notify;
  StreamClient reader;
  std::atomic<bool> stopping{false};
  uint8_t header[16] = {};
};

// PCM at 8000 Hz, 16 bits, mono, 1024 samples per frame: 2048-byte frames, 8 per second.
class FakeMedium : public kvsec_provider::IProviderMedia {
 public:
  FakeMedium() : stream(StreamInfo::fromWaveFormat(8000, 16, 1, 1024), kFrameBytes) {}

  int32_t getMediaInfo(kvsec_provider::MediaInfo& info) override {
    if (refuseInfo) return -1;
    info.type = kStreamTypeAudio;
    info.streamInfo = stream.getStreamInfo();
    return kvsec_provider::MediaInfo::kFullSize;
  }
  int32_t setMediaInfo(const kvsec_provider::MediaInfo&) override { return -1; }
  kvsec_provider::IMediaSucker* createSucker(kvsec_provider::IMediaSuckerNotify* notify,
                                             const kvsec_provider::SuckerParams& params) override {
    ++suckersMade;
    return new StreamSucker(&stream, notify, params);
  }
  uint32_t getFrameSize() override { return kFrameBytes; }
  int32_t getFrameRate() override { return 8; }
  int32_t getFrameDuration() override { return 128; }
  int32_t getParams(JParams&) override { return 0; }
  int32_t getRawParams(JParams& out) override {
    const StreamInfo* info = stream.getStreamInfo();
    out.setBinary("StreamInfo", info->bytes(), info->infoSize);
    std::free(const_cast<StreamInfo*>(info));
    return 0;
  }
  int32_t setParams(const JParams&) override { return 0; }
  int32_t getStat(JParams&) override { return 0; }

  // Publishes one frame: `sequence` in the header's second word, `stamp` as its time stamp and
  // bytes (sequence + i) as the payload.
  void publish(uint32_t sequence, uint64_t stamp) {
    auto* header = reinterpret_cast<FrameHeader*>(stream.getWriteBuffer());
    header->setLength(kFrameBytes);
    header->setNumber(sequence);
    header->timestamp = stamp;
    for (uint32_t i = 0; i < kFrameBytes; ++i) header->payload()[i] = static_cast<uint8_t>(sequence + i);
    stream.publish(1, 0);
  }

  SoftMike stream;
  std::atomic<int> suckersMade{0};
  bool refuseInfo = false;
};

// The provider's own trace categories (13 and 15) on; the sockets' network lines stay off.
inline uint32_t traceEverything = (1u << 13) | (1u << 15);

class TestProvider : public kvsec_provider::IProvider {
 public:
  explicit TestProvider(const TransportConfig& config) : IProvider(config, &traceEverything, "TestProvider") {}
  ~TestProvider() override { setMedia(nullptr); }
  kvsec_provider::IProviderPacketizer* createPacketizer() override { return new kvsec_provider::IPacketizer; }
};

}  // namespace providertest
