// Decoder.h - the abstract interface of every wavelet video decoder.
//
// A decoder turns compressed frames into pictures in a caller-owned output buffer of one of the
// frame-buffer types (FrameBufferType.h), at full size or reduced by 1 to 5 halvings, selecting
// fields by parity: 0 any field (interlaced display), 1 first fields only, 2 second fields only,
// 3 any field (non-interlaced display). Frames are pulled from a FrameProvider or handed over one
// at a time. The creator owns the decoder and deletes it through the virtual destructor.
//
// Text control: "<Class>.<parameter>?" queries and "<Class>.<parameter>=<value>" sets; answers 0
// (handled), -3 (another class or an unknown parameter) or -5 (malformed). Decoder itself answers
// -3 to everything. control never throws; the other operations throw JTextError*.
//
// Thread safety: none. The owner calls a decoder from one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvapi/kvcodec/QuantiserPair.h"
#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvutils/base/JTraceableObject.h"

class Decoder : public virtual VideoCtl, public JTraceableObject {
 public:
  // `traceMask` may be null; an empty or null `traceName` names the object by its address.
  Decoder(uint32_t* traceMask, const char* traceName);
  ~Decoder() override;

  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // Pull operations: decode the next frame of the selected field from the provider; return the
  // low two bits of its type word, or -1 when the provider has no frame. The interleaved forms
  // write the field into every other output line.
  virtual int32_t decodeNext(const std::atomic<bool>* abort) = 0;
  virtual int32_t decodeNextInterleaved(const std::atomic<bool>* abort) = 0;
  virtual int32_t decodeAvailable(const std::atomic<bool>* argument) = 0;
  virtual int32_t decodeAvailableInterleaved(const std::atomic<bool>* argument) = 0;
  virtual uint32_t* encodeNext() = 0;

  virtual void setOutput(uint8_t* buffer, int32_t linePitch, uint32_t frameBufferType) = 0;
  virtual void setOutputBuffer(uint8_t* buffer) = 0;
  virtual uint8_t* getOutputBuffer() = 0;
  virtual int32_t getLinePitch() = 0;
  virtual uint32_t getFrameBufferType() = 0;
  // `a` and `b` are 42 pairs indexed by place; `weight` 0..100 interpolates between them.
  virtual void setQuantiserTables(const QuantiserPair* a, const QuantiserPair* b, double weight) = 0;
  virtual void applyScale() = 0;
  virtual void setRegion(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void setScale(int32_t scale) = 0;
  virtual int32_t getScale() = 0;
  virtual void setParity(int32_t parity) = 0;
  virtual int32_t getParity() = 0;
  virtual uint32_t getFrameType() = 0;
  virtual int32_t setQuality(int32_t quality) = 0;
  virtual int32_t getQuality() = 0;
  virtual int32_t setBandwidth(int32_t bytesPerFrame) = 0;
  virtual int32_t reservedQueryA() = 0;
  virtual int32_t reservedQueryB() = 0;
  virtual double getDecodingTime() = 0;

  // Second-output support: none by default; the first buffer is the output.
  virtual void enableSecondOutput(bool on);
  virtual void setOutputs(uint8_t* first, uint8_t* second, int32_t linePitch, uint32_t frameBufferType);
  virtual void setOutputBuffers(uint8_t* first, uint8_t* second);
  virtual int32_t getCurrentOutput();
  virtual bool supportsSecondOutput();
};
