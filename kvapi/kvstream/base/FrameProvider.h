// FrameProvider.h - frames pulled one at a time by their user.
//
// A frame obtained from a provider stays valid until releaseFrame. The base provides nothing:
// every operation answers 0 (null) and its text control -3.
//
// Thread safety: as the implementing class.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvstream/base/VideoCtl.h"

class FrameProvider : public virtual VideoCtl {
 public:
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  // Waits for the next frame tagged `tag` (0 = any); null once `stop` is set.
  virtual uint8_t* waitFrame(const std::atomic<bool>* stop, int32_t* sequence, uint32_t tag);
  // The next frame tagged `tag` if there is one, else null; `ignored` is not used.
  virtual uint8_t* getFrame(const std::atomic<bool>* ignored, int32_t* sequence, uint32_t tag);
  // The same for a frame whose tag AND `mask` equals `value`.
  virtual uint8_t* waitFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>* stop, int32_t* sequence);
  virtual uint8_t* getFrameMasked(uint32_t mask, uint32_t value, const std::atomic<bool>* ignored, int32_t* sequence);
  // Returns 0.
  virtual int32_t reserved(int32_t first, int32_t second);
  // Lets go of the frame returned last.
  virtual void releaseFrame();
};
