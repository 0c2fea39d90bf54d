// SoftSoundSucker.cpp - the audio consumer that copies frames out.
#include "kvapi/kvstream/core/SoftSoundSucker.h"

#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Keeps the descriptor of the audio stream it listens to, owned here and freed on replacement or
// destruction, and copies frames out of the shared buffer for its user.
SoftSoundSucker::~SoftSoundSucker() { std::free(info); }

void SoftSoundSucker::listentoOne(JStream* stream) {
  StreamInfo* newInfo = nullptr;
  if (stream != nullptr) {
    newInfo = stream->getStreamInfo();
    if (newInfo == nullptr || newInfo->type != kStreamTypeAudio) {
      std::free(newInfo);
      throw new JTextError("listento needs audio type", __FILE__, __LINE__);
    }
  }
  try {
    // Only after this succeeds is the kept descriptor replaced; on an error the new copy is freed
    // and the old state stands.
    connect(stream, nullptr);
  } catch (...) {
    std::free(newInfo);
    throw;
  }
  std::free(info);
  info = newInfo;
  // For example, a block align of 4 and 1024 samples per chunk give 4096 bytes.
  frameSize = info != nullptr ? uint32_t{info->audio.wfx.nBlockAlign} * info->audio.chunk : 0;
}

bool SoftSoundSucker::readAudio(uint8_t* buffer) {
  const uint8_t* frame = waitFrame(&stop, nullptr, 0, 0);
  if (frame == nullptr) return false;
  const auto* header = reinterpret_cast<const FrameHeader*>(frame);
  // The header's length rules the copy, not frameSize.
  std::memcpy(buffer, header->payload(), header->getLength());
  return true;
}

int32_t SoftSoundSucker::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  return forAnotherClass(command, "SoftSoundSucker", &result) ? SoundSucker::control(command, reply, replyLength)
                                                              : result;
}
