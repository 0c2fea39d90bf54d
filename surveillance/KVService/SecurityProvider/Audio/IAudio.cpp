// IAudio.cpp - the common part of the audio media: opening the shared source, the frame
// figures and the parameters.
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"

#include <cstdlib>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudioSucker.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

namespace kvsec_provider {

namespace {

// Takes the frame length from the silent-frame row of this bit rate. A rate without a row ends in
// the throw, so the callers below divide only by a length that was found.
uint32_t mp3FrameBytes(int32_t bitRate) {
  const JMP3SilentFrame* row = JMP3::silentFrame(bitRate);
  if (row == nullptr) throw new JTextError("bit rate not supported", __FILE__, __LINE__);
  return static_cast<uint32_t>(row->length);
}

// NOLINTNEXTLINE(bugprone-incorrect-roundings): a descriptor without a rate (-1) gives negative values
int32_t rounded(double value) { return static_cast<int32_t>(value + 0.5); }

}  // namespace

// `copy` is enough here because `desc` was just built with its defaults. The stream descriptor is
// duplicated, so the caller keeps and frees its own.
IAudio::IAudio(const MikeDesc& description) : JTraceableObject(nullptr, "") { desc.copy(description); }

IAudio::~IAudio() = default;

// Static, so a derived constructor can run the check on its argument before the base is built. The
// result is the same reference, not a copy.
const MikeDesc& IAudio::checkedType(const MikeDesc& description, int32_t type, const char* refusal) {
  if (description.getType() != type) throw new JTextError(refusal, __FILE__, __LINE__);
  return description;
}

int32_t IAudio::getMediaInfo(MediaInfo& info) {
  if (info.size == 0) {
    info.size = MediaInfo::kFullSize;
    return MediaInfo::kFullSize;
  }
  if (info.size < MediaInfo::kHeadSize) return -1;
  info.type = 2;
  // The caller gets its own duplicate, which stays valid when `desc` later replaces or frees its
  // descriptor.
  info.streamInfo = StreamInfo::duplicate(desc.getStreamInfo());
  // The size is the only evidence of the record's real type: whoever passes 240 or more must pass
  // an AudioMediaInfo.
  if (info.size >= MediaInfo::kFullSize) static_cast<AudioMediaInfo&>(info).desc.assign(desc);
  info.size = MediaInfo::kFullSize;
  return MediaInfo::kFullSize;
}

// The sucker keeps the bare stream pointer and takes no reference on the source, so it has to be
// stopped before the medium is closed.
IMediaSucker* IAudio::createSucker(IMediaSuckerNotify* notify, const SuckerParams& params) {
  JStream* stream = heldSource().getStream();
  if (stream == nullptr) throw new JTextError("medium has no stream", __FILE__, __LINE__);
  return new IAudioSucker(stream, notify, params);
}

// For PCM the + 7 rounds up to whole bytes: 513 samples x 1 channel x 12 bits are 6156 bits, which
// gives 770 bytes, not 769.
uint32_t IAudio::compressedFrameSize() const {
  switch (desc.getCompression()) {
    case MikeDesc::kPcm:
      return (static_cast<uint32_t>(desc.getSamplesPerFrame()) * static_cast<uint32_t>(desc.getChannels()) *
                  static_cast<uint32_t>(desc.getBitsPerSample()) +
              7) /
             8;
    case MikeDesc::kMp3: return mp3FrameBytes(desc.getBitRate());
    default: throw new JTextError("invalid compression mode", __FILE__, __LINE__);
  }
}

// Whole frames per second, so the fraction is lost: 8000 samples/s in frames of 1024 are 7.81,
// returned as 8. For MP3 the factor 0.125 turns bits per second into bytes per second before the
// division by the frame length.
int32_t IAudio::getFrameRate() {
  switch (desc.getCompression()) {
    case MikeDesc::kPcm: return rounded(static_cast<double>(desc.getSamplesPerSec()) / desc.getSamplesPerFrame());
    case MikeDesc::kMp3: return rounded(desc.getBitRate() * 0.125 / mp3FrameBytes(desc.getBitRate()));
    default: throw new JTextError("invalid compression mode", __FILE__, __LINE__);
  }
}

// Milliseconds, computed from the format and not from the rounded frame rate: 1024 samples at
// 8000/s give 128, where 1000 / 8 would give 125. The MP3 factor 8000 is 8 bits per byte times
// 1000 ms.
int32_t IAudio::getFrameDuration() {
  switch (desc.getCompression()) {
    case MikeDesc::kPcm: return rounded(desc.getSamplesPerFrame() * 1000.0 / desc.getSamplesPerSec());
    case MikeDesc::kMp3: return rounded(mp3FrameBytes(desc.getBitRate()) * 8000.0 / desc.getBitRate());
    default: throw new JTextError("invalid compression mode", __FILE__, __LINE__);
  }
}

int32_t IAudio::getParams(JParams& out) {
  if (desc.getStreamInfo() == nullptr) return 0;
  // Unlike the frame figures, an unknown compression does not throw here; it writes nothing and
  // still returns 0.
  if (desc.getCompression() == MikeDesc::kMp3) {
    out.setString("Compression", "MP3");
    out.setInt64("TargetBitRate", desc.getBitRate());
  } else if (desc.getCompression() == MikeDesc::kPcm) {
    out.setString("Compression", "PCM");
    out.setInt64("Channels", desc.getChannels());
    out.setInt64("BitsPerSamples", desc.getBitsPerSample());
    out.setInt64("SamplesPerSec", desc.getSamplesPerSec());
  }
  return 0;
}

int32_t IAudio::getRawParams(JParams& out) {
  const StreamInfo* info = desc.getStreamInfo();
  if (info != nullptr) out.setBinary("StreamInfo", info->bytes(), info->infoSize);
  return 0;
}

void IAudio::open(LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) {
  // A second open is ignored, along with its notifier and flags; close first to change them.
  if (source != nullptr) return;
  source = SharedMike::create(desc);
  if (source == nullptr) throw new JTextError("cannot create mike", __FILE__, __LINE__);
  source->addClient(clientId, notifier, context, persistent, blocking);
  // Without blocking the stream may not be there yet, so `desc` stays as requested until getDesc
  // refreshes it.
  if (!blocking) return;
  // The source and the client are still held when this throws, which is why close must follow.
  if (source->getStreamInfo() == nullptr) throw new JTextError("cannot connect mike", __FILE__, __LINE__);
  source->getDesc(desc);
}

// The client is removed while the reference still keeps the source; clearing `source` last makes a
// repeated close do nothing.
void IAudio::close() {
  if (source == nullptr) return;
  source->removeClient(clientId);
  clientId = -1;
  SharedMike::release(source);
  source = nullptr;
}

bool IAudio::isOpen() { return source != nullptr && source->isStarted(); }

int32_t IAudio::getDesc(MikeDesc& out) {
  // The refresh goes through the member, so the frame figures follow the real format too, and
  // after close the last known description is still returned.
  if (source != nullptr && source->getStreamInfo() != nullptr) source->getDesc(desc);
  out.assign(desc);
  return 0;
}

JStream* IAudio::getStream() { return heldSource().getStream(); }

SharedMike& IAudio::heldSource() {
  if (source == nullptr) throw new JTextError("medium is not open", __FILE__, __LINE__);
  return *source;
}

}  // namespace kvsec_provider
