// TemporalStage.h - what both temporal stream gateways share: a consumer of one stream, a
// producer of another, a thread and 2^L codecs that meet in the coefficient domain.
//
// The thread body runs until stop; a blocking read returns no frame only once a stop is asked
// for, so a group is either complete or abandoned. The destructor of a gateway detaches the
// input, asks for the stop and joins the thread.
//
// Thread safety: the codecs belong to the stage's thread; watchOne and control may be called from
// the owner's thread while it runs (the stream client lock orders them against the reads).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/jthread/JThread.h"

class TemporalStage : public SoftSucker, public SoftCam, public JThread {
 public:
  // stopFlag values.
  static constexpr int32_t kRunning = 0, kStopAsked = 1, kEnded = 2;

  // Class `className` has no parameters (-3); other classes go to SoftSucker, and when that
  // answers -3, to the output stream.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  int32_t stopState() const { return stopFlag.load(); }

 protected:
  // Builds 2^level codecs with `codecFlags`; the caller starts the thread. Throws JTextError*
  // "Unsupported temporal level: %d" for a level other than 1 and 2.
  TemporalStage(const char* className, int32_t level, int32_t width, int32_t height, int32_t scale,
                uint32_t codecFlags);
  // Detaches, stops and joins; call first thing in the derived destructor.
  void stop();

  // The next input frame (its first word), or null once a stop is asked for; `tag` 0 is any.
  uint32_t* readFrame(uint32_t tag);
  // Entropy-decodes `frame` into codec k's planes and releases it, also when decoding throws.
  void decodeInto(int32_t k, uint32_t* frame);
  // Packs codec k's planes into a new output chunk with word 1 = `word1`; returns the bytes coded.
  int32_t publishCodec(int32_t k, uint32_t word1);
  bool stopAsked() const { return stopRequested.load(); }

  const char* className;
  int32_t level, width, height, scale;
  int32_t groupSize;
  std::vector<std::unique_ptr<MMXDecoder_zest>> subDecoders;
  std::atomic<int32_t> stopFlag{kRunning};

 private:
  std::atomic<bool> stopRequested{false};
};
