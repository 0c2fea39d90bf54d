// SingleFrameDecoder.h - the part of a decoder that handles one compressed frame at a time.
//
// It lays out the 42 subbands for the picture size, keeps the output buffer, pitch, type, scale
// and region, the field selection and the frame provider, pulls frames and hands them to
// decodeFrame (adjusting the output for field interleaving), times decoding, and keeps the 42
// quantiser pairs (by block) that packing uses. Subclasses parse and pack frames and attach a
// coefficient buffer to every subband descriptor.
//
// The output scale s gives (W0, H0), (W1, H0), (W2, H1), (W3, H2), (W4, H3) or (W5, H4); another
// scale throws "Unsupported scale: %d\n". Only the current region is accepted by setRegion.
//
// Thread safety: none; see Decoder.h. The current frame, the subbands and the quantiser pairs
// are public for the temporal stages that drive a decoder's planes directly.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/SubbandLayout.h"

class FrameProvider;

class SingleFrameDecoder : public Decoder {
 public:
  // Throws "Unsupported scale: %d\n" for a scale outside 0..5. `provider` may be null.
  SingleFrameDecoder(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType, uint8_t* outputBuffer,
                     int32_t linePitch, FrameProvider* provider, uint32_t* traceMask, const char* traceName);

  // "Decoder.chromaU", "chromaV", "luma", "ctrst" and "parity" ("%d"); other classes go to the
  // frame provider, or answer -3 without one.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  int32_t decodeNext(const std::atomic<bool>* abort) override;
  int32_t decodeNextInterleaved(const std::atomic<bool>* abort) override;
  int32_t decodeAvailable(const std::atomic<bool>* argument) override;
  int32_t decodeAvailableInterleaved(const std::atomic<bool>* argument) override;
  // Frame providers give no write buffers, so there is no frame to pack into: returns null.
  uint32_t* encodeNext() override;

  void setOutput(uint8_t* buffer, int32_t linePitch, uint32_t frameBufferType) override;
  void setOutputBuffer(uint8_t* buffer) override;
  uint8_t* getOutputBuffer() override;
  int32_t getLinePitch() override;
  uint32_t getFrameBufferType() override;
  void setQuantiserTables(const QuantiserPair* a, const QuantiserPair* b, double weight) override;
  void applyScale() override;
  void setRegion(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void setScale(int32_t scale) override;
  int32_t getScale() override;
  void setParity(int32_t parity) override;
  int32_t getParity() override;
  uint32_t getFrameType() override;
  int32_t reservedQueryA() override;
  int32_t reservedQueryB() override;
  double getDecodingTime() override;

  // Decodes the current frame; `lengthWords` 0 reads the default length.
  virtual void decodeFrame(int32_t lengthWords) = 0;
  virtual void parseFrame(int32_t lengthWords) = 0;
  // Writes the planes as a frame into the current frame; returns its length in words.
  virtual int32_t packFrame() = 0;

  // Sets frame, type, buffer and pitch, decodes with length 0 and keeps decoding-time totals;
  // with trace bit 0x200 logs them at most every 5 seconds. Errors of decodeFrame pass through.
  void decodeTimed(uint32_t* frame, uint32_t frameBufferType, uint8_t* outputBuffer, int32_t linePitch);
  void decodeTimedWithLength(uint32_t* frame, int32_t lengthWords, uint32_t frameBufferType, uint8_t* outputBuffer,
                             int32_t linePitch);
  void parseOnly(uint32_t* frame, int32_t lengthWords, uint32_t frameBufferType, uint8_t* outputBuffer,
                 int32_t linePitch);
  // `outputBuffer` is the picture to analyse; the frame is written into `frame`.
  int32_t encodeInto(uint32_t* frame, uint32_t frameBufferType, uint8_t* outputBuffer, int32_t linePitch);

  // As setQuantiserTables, the interpolated bin width multiplied and the multiplier divided by k.
  void setQuantiserTablesScaled(const QuantiserPair* a, const QuantiserPair* b, double weight, double k);

  // Copies frame `in` (`length` words) to `out`, writing an empty block for every block that
  // `table` (0 luma only, 1 reduced chroma, 2 full colour) drops at `scale`. Returns the words
  // written, 0 when `in` does not start with 0xFFFFFFFF. REQUIRES: `out` holds `length` + 2 words.
  static int32_t relayFrame(int32_t scale, int32_t table, uint32_t* out, const uint32_t* in, int32_t length);

  int32_t outputWidth() const { return m_outputWidth; }
  int32_t outputHeight() const { return m_outputHeight; }
  const LevelSizes& levelSizes() const { return m_levels; }

  uint32_t* currentFrame = nullptr;
  SubbandDescriptor subbands[kFrameBlockCount];
  QuantiserPair quantiserPairs[kFrameBlockCount];

 protected:
  void layoutSubbands();
  int32_t pullAndDecode(const std::atomic<bool>* argument, bool noWait, bool interleave);

  int32_t m_pictureWidth;
  int32_t m_fieldHeight;
  uint8_t* m_outputBuffer;
  uint32_t m_frameType = 0;
  int32_t m_linePitch;
  int32_t m_scale;
  uint32_t m_frameBufferType;
  int32_t m_regionX = 0, m_regionWidth = 0, m_regionY = 0, m_regionHeight = 0;
  int32_t m_parity = 0;
  FrameProvider* m_provider;
  int32_t m_outputWidth = 0, m_outputHeight = 0;
  LevelSizes m_levels{};
  uint32_t m_fieldOrder = 0;
  int32_t m_chromaU = 100, m_chromaV = 100, m_luma = 100, m_contrast = 100;
  uint32_t m_decodingTotal = 0;
  int32_t m_decodedCount = 0;
  uint64_t m_lastLogTime = 0;

 private:
  void applyOwnScale();
};
