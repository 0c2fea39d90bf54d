// SoftSucker.h - a video consumer whose frames are pulled through FrameProvider.
//
// It keeps a copy of the watched stream's descriptor for its user.
//
// Thread safety: watchOne takes the client lock, so it may race with the frame operations;
// those run on one user thread.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/base/FrameProvider.h"
#include "kvapi/kvstream/core/Sucker.h"

struct StreamInfo;

class SoftSucker : public Sucker, public FrameProvider {
 public:
  // Frees the descriptor copy.
  ~SoftSucker() override;

  // Attaches to `stream` (null detaches) with StreamClient::connect and keeps a copy of its
  // descriptor. Throws JTextError* "watch needs video type" when the stream's descriptor is not
  // video (or missing); the attachment and the copy then stay as they were.
  void watchOne(JStream* stream) override;

  // Class "SoftSucker" has no parameters; other classes go to Sucker.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  // StreamClient::waitFrame(stop, sequence, tag, 0).
  uint8_t* waitFrame(const std::atomic<bool>* stop, int32_t* sequence, uint32_t tag) override;
  // StreamClient::getFrameAt under the client lock, which stays held while a frame is returned.
  uint8_t* getFrame(const std::atomic<bool>* ignored, int32_t* sequence, uint32_t tag) override;
  uint8_t* waitFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>* stop, int32_t* sequence) override;
  uint8_t* getFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>* ignored, int32_t* sequence) override;
  // StreamClient::releaseFrame.
  void releaseFrame() override;

 protected:
  StreamInfo* info = nullptr;  // of the watched stream; null when none
};
