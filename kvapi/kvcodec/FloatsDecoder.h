// FloatsDecoder.h - the decoder of decoder mode 2: fixed-point parsing, floating-point synthesis.
//
// Frames are parsed into three full-size component planes of 16-bit coefficients, each subband at
// its place in its component picture. reconstruct converts the region of the current scale into
// float planes, inverts the levels down to that scale with the 9/7 float kernels and writes
// FRAMEBUF_565, FRAMEBUF_RGB, FRAMEBUF_BGR or FRAMEBUF_YUY2 (always in colour); for the other
// frame-buffer types it writes nothing. analyze throws "no encoding in floats mode", so packFrame
// works only with flag 0x200. Text control: class "FloatsDecoder" has no parameters.
//
// All six planes are allocated by the constructor for the coded picture size; the scale only
// chooses how much of them a reconstruction uses.
//
// Thread safety: none; see Decoder.h. The float kernels keep no shared state, so decoders on
// different threads may reconstruct at the same time.
#pragma once

#include <cstdint>

#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/kvcodec/FixedPointDecoder.h"

class FloatsDecoder : public FixedPointDecoder {
 public:
  FloatsDecoder(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType, uint8_t* outputBuffer,
                int32_t linePitch, FrameProvider* provider, uint32_t flags, uint32_t* traceMask, const char* traceName);
  ~FloatsDecoder() override;

  // "FloatsDecoder.<anything>" answers -3; other classes go to FixedPointDecoder.
  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  void reconstruct() override;
  // Always throws "no encoding in floats mode".
  void analyze() override;

  int32_t lumaPitch() const { return m_lumaPitch; }
  int32_t chromaPitch() const { return m_chromaPitch; }
  // Float plane of component 0 (luma), 1 (Cb) or 2 (Cr), `lumaPitch` or `chromaPitch` floats apart.
  const float* floatPlane(int component) const { return m_floats[component]; }

 private:
  void bindSubbands();

  int32_t m_lumaPitch;    // W0 rounded up to 32
  int32_t m_chromaPitch;  // W1 rounded up to 32
  int32_t m_planeRows;    // H0 + 1
  LeakArray<uint8_t> m_coefficientBlocks[3];
  LeakArray<float> m_floatBlocks[3];
  int16_t* m_coefficients[3];
  float* m_floats[3];
};
