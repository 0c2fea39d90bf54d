// TemporalDecoder.h - the decoder of temporally coded streams: groups of 2^L subband frames.
//
// Level L (1 or 2) groups N = 2^L pictures. Frames are pulled one at a time from the frame source
// and decoded into the coefficient planes of the next MMXDecoder_zest of a ring of M entries
// (2 for level 1, 3 for level 2); the plain inverse temporal Haar step runs as soon as a group's
// subbands allow it, and at most one picture per frame taken is reconstructed into the output
// buffer. Frame words: word 0 bit 0 set continues the sequence (clear: a new sequence, position 0
// only), bit 1 set shows the picture; word 1 holds the group (upper bits, increasing) and the
// position in the group (low L bits). Lost later subbands still give pictures; a frame that does
// not fit the sequence is skipped and the decoder resynchronises at the next group start.
//
// encode runs the same structure the other way: one picture per call is analysed into a
// sub-decoder; a complete group gets the forward temporal step, and from the group's last
// picture on every call packs one temporal frame.
//
// Errors: decodeTemporalFrame throws JTextError* "Temporal sequence does not make sense: ..." and
// "Discontinuity frame is not an intra frame"; decodeNext catches and logs them and goes on.
// setScale passes a sub-decoder's "Unsupported scale: %d" through; construction passes "No MMX".
//
// Thread safety: none; see Decoder.h. The abort argument of decodeNext may be set by another
// thread to end a blocking read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kvapi/kvcodec/Decoder.h"

class FrameProvider;
class KVRateControl;
struct KVBandEntry;
class MMXDecoder_zest;

class TemporalDecoder : public Decoder {
 public:
  // `frameSource` is not owned and must be present when decodeNext runs. Only levels 1 and 2
  // decode; another level builds its sub-decoders but no ring.
  TemporalDecoder(int32_t level, int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType,
                  uint8_t* outputBuffer, int32_t linePitch, FrameProvider* frameSource, uint32_t flags,
                  uint32_t* traceMask, const char* traceName);
  ~TemporalDecoder() override;
  TemporalDecoder(const TemporalDecoder&) = delete;
  TemporalDecoder& operator=(const TemporalDecoder&) = delete;

  // "TemporalDecoder.flags?" answers sub-decoder 0's own flags word; "=<n>" sets it in every
  // sub-decoder; other parameters -3; other classes go to Decoder.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  // Returns 0 once a picture was written, -1 when the source gave no frame.
  int32_t decodeNext(const std::atomic<bool>* abort) override;
  int32_t decodeNextInterleaved(const std::atomic<bool>* abort) override;  // -1
  int32_t decodeAvailable(const std::atomic<bool>* argument) override;
  int32_t decodeAvailableInterleaved(const std::atomic<bool>* argument) override;  // -1
  uint32_t* encodeNext() override;                                                 // nothing: null

  void setOutput(uint8_t* buffer, int32_t linePitch, uint32_t frameBufferType) override;
  void setOutputBuffer(uint8_t* buffer) override;
  uint8_t* getOutputBuffer() override;
  int32_t getLinePitch() override;
  uint32_t getFrameBufferType() override;
  void setQuantiserTables(const QuantiserPair* a, const QuantiserPair* b, double weight) override;
  void applyScale() override;
  void setRegion(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void setScale(int32_t newScale) override;
  int32_t getScale() override;
  void setParity(int32_t newParity) override;
  int32_t getParity() override;
  uint32_t getFrameType() override;
  int32_t setQuality(int32_t newQuality) override;
  int32_t getQuality() override;
  int32_t setBandwidth(int32_t bytesPerFrame) override;
  int32_t reservedQueryA() override;
  int32_t reservedQueryB() override;
  double getDecodingTime() override;

  // Takes one temporal frame (its first word); returns whether a picture was output.
  // REQUIRES: the frame lies in a writable buffer of at least 32,759 words.
  bool decodeTemporalFrame(uint32_t* frame);
  // Analyses `pixels` and returns the words of the temporal frame written into `outputFrame`, or 0.
  // `preroll` pictures given before output has started do not count towards it.
  int32_t encode(uint8_t* pixels, uint32_t* outputFrame, uint32_t frameBufferType, int32_t linePitch, bool preroll);

  // The 42-pair tables by place of the first pair's sub-decoders (T1) and of the others (T2).
  static const QuantiserPair* firstPairTable();
  static const QuantiserPair* secondPairTable();

  MMXDecoder_zest* subDecoder(int32_t index) const { return subDecoders[static_cast<size_t>(index)].get(); }

 private:
  int32_t decodeNext(const std::atomic<bool>* abort, bool nonBlocking);
  // Whether decodeNext hands a frame with these words to decodeTemporalFrame; leaves or enters
  // resynchronisation as the frame demands.
  bool wanted(uint32_t word0, uint32_t word1);
  void resetSequence();
  void reportDecodingTime(uint32_t elapsed);
  // Applies the rate controller's 42 entries by place to every sub-decoder.
  void applyEntries(const KVBandEntry* bands);
  void setSubDecoderFlags(uint32_t flags);

  int32_t level;
  int32_t groupSize;
  uint32_t groupMask;
  int32_t ringSize = 0;
  std::vector<std::unique_ptr<MMXDecoder_zest>> subDecoders;
  std::vector<uint8_t> noShow;
  FrameProvider* frameSource;
  int32_t writeIndex = 0, readIndex = 0, groupBase = 0;
  int32_t readyCount = 0;
  uint32_t receivedMask = 0;
  uint32_t lastSequence = 0;
  int32_t lastPosition = -1;
  bool resyncing = true;
  int32_t parity = 0;
  int32_t scale;
  uint32_t lastDecodeMicros = 0;
  uint32_t decodingSum = 0;
  int32_t decodingCount = 0;
  uint64_t lastReport = 0;

  int32_t quality = 0;
  int32_t bandwidth = 0;
  std::unique_ptr<KVRateControl> rateControl;
  std::vector<int32_t> frame_bitrates;
  int32_t analysisIndex = 0;
  int32_t outputCountdown = 0;
  uint32_t frameIndex = 0;
};
