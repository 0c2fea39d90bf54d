// TemporalStage.cpp - codecs, reads, writes and the stop of a temporal gateway.
#include "kvapi/kvstream/Temporal/TemporalStage.h"

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Supplies the steps from which both gateways build their thread loops. A frame is borrowed with
// readFrame, decoded and given back by decodeInto, and after the temporal step a codec's planes
// leave through publishCodec. stop ends the loop by waking a blocked read through stopRequested,
// while stopFlag records the thread's state for observers.
constexpr const char* kSourceFile = "kvapi/kvstream/Temporal";

}  // namespace

TemporalStage::TemporalStage(const char* className, int32_t level, int32_t width, int32_t height, int32_t scale,
                             uint32_t codecFlags)
    : SoftCam(static_cast<const uint32_t*>(nullptr)),
      JThread(""),
      className(className),
      level(level),
      width(width),
      height(height),
      scale(scale),
      groupSize(level == 1 || level == 2 ? 1 << level : 0) {
  // The level comes from a stream descriptor; only groups of 2 and 4 have temporal steps.
  if (groupSize == 0) throw new JTextError(kSourceFile, __LINE__, "Unsupported temporal level: %d", level);
  // One codec for each frame of a group: two at level 1, four at level 2.
  for (int32_t k = 0; k < groupSize; ++k)
    subDecoders.push_back(std::make_unique<MMXDecoder_zest>(width, height, scale, FRAMEBUF_YUY2, nullptr, 0, nullptr,
                                                            codecFlags, nullptr, ""));
}

// Detaches the input first. stopRequested is the flag that the blocking read watches, so it has to
// be set before join, or join could wait forever on a read.
void TemporalStage::stop() {
  SoftSucker::watchOne(nullptr);
  if (stopFlag.load() != kEnded) {
    stopFlag.store(kStopAsked);
    stopRequested.store(true);
    join();
  }
}

int32_t TemporalStage::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  if (!forAnotherClass(command, className, &result)) return result;
  // Only an unknown-command answer passes the command on; other results, errors included, go
  // straight back to the caller.
  result = SoftSucker::control(command, reply, replyLength);
  return result == kVideoCtlUnknown ? SoftCam::control(command, reply, replyLength) : result;
}

// Skips the chunk header, so frame[1] is word 1 of the payload. The caller owes a releaseFrame for
// a non-null result.
uint32_t* TemporalStage::readFrame(uint32_t tag) {
  int32_t sequence = 0;
  uint8_t* chunk = SoftSucker::waitFrame(&stopRequested, &sequence, tag);
  return chunk == nullptr ? nullptr : reinterpret_cast<uint32_t*>(chunk + FrameHeader::kSize);
}

// The frame goes back in here, so callers must take what they need from it beforehand.
void TemporalStage::decodeInto(int32_t k, uint32_t* frame) {
  try {
    subDecoders[static_cast<size_t>(k)]->decodeTimed(frame, FRAMEBUF_YUY2, nullptr, 0);
  } catch (...) {
    releaseFrame();  // the read holds the client lock until the frame is given back
    throw;
  }
  releaseFrame();
}

int32_t TemporalStage::publishCodec(int32_t k, uint32_t word1) {
  auto* header = reinterpret_cast<FrameHeader*>(getWriteBuffer());
  auto* frame = reinterpret_cast<uint32_t*>(header->payload());
  MMXDecoder_zest* codec = subDecoders[static_cast<size_t>(k)].get();
  // packFrame takes its destination from currentFrame, so this must be set for each new chunk.
  codec->currentFrame = frame;
  const int32_t words = codec->packFrame();
  // Written after packing, so that it replaces whatever packFrame left in word 1.
  frame[1] = word1;
  // packFrame counts 32-bit words: 1000 words make a length of 4000 bytes, the same figure that is
  // returned.
  header->setLength(static_cast<uint32_t>(words) * 4);
  // Number and time are cleared; those of the input frames are not passed on.
  header->setNumber(0);
  header->timestamp = 0;
  publishFrame();
  return words * 4;
}
