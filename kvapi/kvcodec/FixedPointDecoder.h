// FixedPointDecoder.h - compressed frames to 42 planes of 16-bit coefficients, and back.
//
// decodeFrame parses leniently: a bad header makes it return without decoding, a missing
// descriptor ends parsing, and the blocks that were not reached keep their previous
// coefficients; then the subclass reconstructs the picture. parseFrame parses strictly and
// throws JTextError* for every fault:
//   "invalid frame header", "end of file", "start of block %d not found at offset %d",
//   "binwidth < 16 for block %d at offset %d", "bad frame blocks : computed %d, expected 42",
//   "decoded block %d too big (%d instead of %d) at offset %d -> %d".
// decodeFrame throws "end of file" for an end-of-stream frame. Blocks the current scale does not
// need (getSkipList) are passed over. Both write 0xFFFFFFFF into the frame's last two words
// (length 0 means 32,759) unless flag 0x8000 is set, so that the block search and the entropy
// decoders stop inside the frame; with 0x8000 the caller guarantees those two words.
//
// packFrame analyses the picture (unless flag 0x200) and writes the planes as a frame into the
// current frame with the packers of the kernel library; flag 0x80 makes it write nothing. With a
// byte budget set (setBandwidth), each packed frame's size steers the rate controller, whose
// quality then sets the quantiser pairs for the next frame.
// REQUIRES for packFrame: the current frame has room for the packed frame.
//
// Subclasses attach a coefficient buffer to every subband before decoding or packing and
// provide reconstruct and analyze. The width x height regions of different subbands do not
// overlap: decodeFrame decodes the blocks it reaches in pairs, in no set order (FrameBlockBatch.h).
//
// Thread safety: none; see Decoder.h.
#pragma once

#include <cstdint>
#include <memory>

#include "kvapi/kvcodec/SingleFrameDecoder.h"

class KVRateControl;
struct KVBandEntry;

// Flags word bits.
inline constexpr uint32_t kDecoderColourMask = 0x3;
inline constexpr uint32_t kDecoderNoPacking = 0x80;
inline constexpr uint32_t kDecoderSse = 0x100;
inline constexpr uint32_t kDecoderPlanesOnly = 0x200;  // no reconstruct after parsing, no analyze before packing
inline constexpr uint32_t kDecoderCmov = 0x400;
inline constexpr uint32_t kDecoderMmx = 0x800;
inline constexpr uint32_t kDecoderNoHeaderCheck = 0x1000;
inline constexpr uint32_t kDecoderSse2 = 0x4000;
inline constexpr uint32_t kDecoderNoEndWords = 0x8000;

class FixedPointDecoder : public SingleFrameDecoder {
 public:
  // `flags` is the creator's part of the flags word; the processor bits are added here (SSE2
  // only when the kernel selector allows it: KV_FORCE_ISA=scalar leaves it out).
  FixedPointDecoder(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType, uint8_t* outputBuffer,
                    int32_t linePitch, FrameProvider* provider, uint32_t flags, uint32_t* traceMask,
                    const char* traceName);
  ~FixedPointDecoder() override;

  // Class "FixedPointDecoder" has no parameters: -3 for each, -5 when malformed.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  // Sets the quantiser pairs of quality index 0..100 (creating the rate controller for the current
  // output size if there is none); returns the previous index.
  int32_t setQuality(int32_t quality) override;
  int32_t getQuality() override;
  // Restarts the rate controller for a budget of bytes per packed frame (0: no control after
  // packing) and sets its starting pairs; returns the previous budget.
  int32_t setBandwidth(int32_t bytesPerFrame) override;

  void decodeFrame(int32_t lengthWords) override;
  void parseFrame(int32_t lengthWords) override;
  int32_t packFrame() override;

  virtual void reconstruct() = 0;
  virtual void analyze() = 0;
  // Blocks not needed at the current scale, ascending, ended by -1.
  virtual const int32_t* getSkipList();

  // Line averaging of the kernel library, chosen by the processor bits.
  void selectLineAverage(uint8_t* buffer, uint32_t bytesPerLine, uint32_t linePairs, uint32_t pitch);

  uint32_t flags() const { return m_flags; }

 protected:
  uint32_t m_flags;
  int32_t m_quality = 0;
  int32_t m_bandwidth = 0;
  std::unique_ptr<KVRateControl> m_rateControl;

 private:
  // Applies the rate controller's 42 (multiplier, bin width) entries by place as both tables.
  void applyBands(const KVBandEntry* bands);
  // Decodes block `n` from word `p` by its kind (0x81..0x85, 0x8F); returns where the block search starts.
  int32_t decodeBlock(int32_t n, int32_t p, int32_t* consumed);
};
