// SingleFrameDecoder.cpp - geometry, output settings, scale, quantiser pairs and text control.
#include "kvapi/kvcodec/SingleFrameDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kvapi/kvcodec/DefaultQuantiserPairs.h"
#include "kvapi/kvcodec/ScaleSkipList.h"
#include "kvapi/kvstream/base/FrameProvider.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/kernel/text/crtformat.h"

namespace {

// Keeps the state that surrounds the decoding of single frames: subband geometry, output size and
// target, quantiser pairs and picture controls. The constructor lays out the subbands first, since
// the output size of a scale is picked from the level sizes computed there. The two quantiser
// setters read tables ordered by place and store pairs ordered by block. Text commands change or
// report the picture controls, and those of other classes go on to the frame provider.
constexpr const char* kSourceFile = "kvapi/kvcodec/Decoder";

// The pair of one place: A, B or their geometric interpolation, as doubles.
void interpolate(const QuantiserPair& a, const QuantiserPair& b, double weight, double* m, double* w) {
  // At or beyond either end the table's own values are taken, so a weight outside 0 to 100 does
  // not extrapolate.
  if (weight <= 0) {
    *m = a.multiplier;
    *w = a.binWidth;
  } else if (weight >= 100) {
    *m = b.multiplier;
    *w = b.binWidth;
  } else {
    // The weight is a percentage: multipliers 16 and 256 at weight 50 give 4 x 16 = 64. A zero in
    // either table gives zero.
    const double t = weight / 100;
    *m = std::pow(a.multiplier, 1 - t) * std::pow(b.multiplier, t);
    *w = std::pow(a.binWidth, 1 - t) * std::pow(b.binWidth, t);
  }
}

// A pair as the frame carries it: a bin width wider than the descriptor holds is written as the
// widest it holds (so it reads back positive).
QuantiserPair describable(int32_t m, int32_t w) { return {m, std::min(w, kMaxBinWidth)}; }

}  // namespace

SingleFrameDecoder::SingleFrameDecoder(int32_t width, int32_t height, int32_t scale, uint32_t frameBufferType,
                                       uint8_t* outputBuffer, int32_t linePitch, FrameProvider* provider,
                                       uint32_t* traceMask, const char* traceName)
    : Decoder(traceMask, traceName),
      m_pictureWidth(width),
      m_fieldHeight(height >> 1),
      m_outputBuffer(outputBuffer),
      m_linePitch(linePitch),
      m_scale(scale),
      m_frameBufferType(frameBufferType),
      m_provider(provider) {
  std::memcpy(quantiserPairs, kDefaultQuantiserPairs, sizeof quantiserPairs);
  layoutSubbands();
  // The non-virtual version is called because a subclass's applyScale cannot be reached while this
  // constructor runs.
  applyOwnScale();
  uint32_t fullWidth, fullHeight, fps, fieldFlags;
  StreamInfo::scaleFromSize(width, height, &fullWidth, &fullHeight, &m_fieldOrder, &fps, &fieldFlags);
}

void SingleFrameDecoder::layoutSubbands() {
  // The height is rebuilt from the field height, so an odd picture height loses its last line: 487
  // gives 243 and then 486.
  m_levels = computeLevelSizes(m_pictureWidth, m_fieldHeight * 2);
  ::layoutSubbands(m_levels, subbands);
}

void SingleFrameDecoder::applyOwnScale() {
  const LevelSizes& s = m_levels;
  const int32_t sizes[kMaxScale + 1][2] = {{s.W[0], s.H[0]}, {s.W[1], s.H[0]}, {s.W[2], s.H[1]},
                                           {s.W[3], s.H[2]}, {s.W[4], s.H[3]}, {s.W[5], s.H[4]}};
  if (m_scale < 0 || m_scale > kMaxScale)
    throw new JTextError(kSourceFile, __LINE__, "Unsupported scale: %d\n", m_scale);
  m_outputWidth = sizes[m_scale][0];
  m_outputHeight = sizes[m_scale][1];
  // Applying a scale resets the region to the whole output, and setRegion compares its arguments
  // with these values.
  m_regionX = 0;
  m_regionY = 0;
  m_regionWidth = m_outputWidth;
  m_regionHeight = m_outputHeight;
}

void SingleFrameDecoder::applyScale() { applyOwnScale(); }

void SingleFrameDecoder::setScale(int32_t scale) {
  m_scale = scale;
  applyScale();
}

int32_t SingleFrameDecoder::getScale() { return m_scale; }

void SingleFrameDecoder::setRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (x == m_regionX && width == m_regionWidth && y == m_regionY && height == m_regionHeight) return;
  throw new JTextError(kSourceFile, __LINE__, "Unsupported function");
}

void SingleFrameDecoder::setOutput(uint8_t* buffer, int32_t linePitch, uint32_t frameBufferType) {
  m_outputBuffer = buffer;
  m_linePitch = linePitch;
  m_frameBufferType = frameBufferType;
}

void SingleFrameDecoder::setOutputBuffer(uint8_t* buffer) { m_outputBuffer = buffer; }
uint8_t* SingleFrameDecoder::getOutputBuffer() { return m_outputBuffer; }
int32_t SingleFrameDecoder::getLinePitch() { return m_linePitch; }
uint32_t SingleFrameDecoder::getFrameBufferType() { return m_frameBufferType; }
void SingleFrameDecoder::setParity(int32_t parity) { m_parity = parity; }
int32_t SingleFrameDecoder::getParity() { return m_parity; }
uint32_t SingleFrameDecoder::getFrameType() { return m_frameType; }
int32_t SingleFrameDecoder::reservedQueryA() { return 0; }
int32_t SingleFrameDecoder::reservedQueryB() { return 0; }
double SingleFrameDecoder::getDecodingTime() { return 0.0; }

void SingleFrameDecoder::setQuantiserTables(const QuantiserPair* a, const QuantiserPair* b, double weight) {
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const int32_t r = subbands[n].place;
    double md, bd;
    interpolate(a[r], b[r], weight, &md, &bd);
    int32_t m = static_cast<int32_t>(md), w = static_cast<int32_t>(bd);
    if (w >= m) {
      // A zero in the smaller number makes both zero, which also keeps it from becoming a divisor.
      if (m == 0) {
        w = 0;
      } else {
        // The floor of 5 limits the quotient to 52428; 4 would give 65536, one more than 16 bits
        // hold.
        if (m < 5) m = 5;
        w = 0x40000 / m;
      }
    } else if (w == 0) {
      m = 0;
    } else {
      if (w < 5) w = 5;
      m = 0x40000 / w;
    }
    quantiserPairs[n] = describable(m, w);
  }
}

// k must be above 0, since it divides the multiplier. Above 1 it widens the bins: multiplier 1000
// and width 262 with k = 2 become 500 and 524.
void SingleFrameDecoder::setQuantiserTablesScaled(const QuantiserPair* a, const QuantiserPair* b, double weight,
                                                  double k) {
  for (int n = 0; n < kFrameBlockCount; ++n) {
    const int32_t r = subbands[n].place;
    double md, bd;
    interpolate(a[r], b[r], weight, &md, &bd);
    int32_t m = static_cast<int32_t>(md / k), w = static_cast<int32_t>(bd * k);
    if (w < m) {
      if (w == 0) {
        m = 0;
      } else if (w <= 64) {
        w = 64;
      } else {
        m = 0x40000 / w;
      }
    } else if (m <= 16) {
      // A scaled multiplier of 16 or less clears the pair, so 32 with k = 2 ends as zero here;
      // from 17 up the computed width is at most 15420.
      m = 0;
      w = 0;
    } else {
      w = 0x40000 / m;
    }
    quantiserPairs[n] = describable(m, w);
  }
}

int32_t SingleFrameDecoder::control(const char* command, char* reply, int32_t replyLength) {
  char work[VideoCtl::kWorkSize];
  char* value = nullptr;
  const int32_t parsed = VideoCtl::parse(command, "Decoder", work, &value);
  if (parsed == kVideoCtlUnknown)
    return m_provider != nullptr ? m_provider->control(command, reply, replyLength) : kVideoCtlUnknown;
  if (parsed == kVideoCtlSyntax) return kVideoCtlSyntax;
  int32_t* field = std::strcmp(work, "chromaU") == 0   ? &m_chromaU
                   : std::strcmp(work, "chromaV") == 0 ? &m_chromaV
                   : std::strcmp(work, "luma") == 0    ? &m_luma
                   : std::strcmp(work, "ctrst") == 0   ? &m_contrast
                   : std::strcmp(work, "parity") == 0  ? &m_parity
                                                       : nullptr;
  // A known class with an unknown name is answered here and does not reach the provider.
  if (field == nullptr) return kVideoCtlUnknown;
  if (parsed == kVideoCtlSet) {
    // Text that holds no number leaves the field as it was, and the command still counts as
    // handled.
    std::sscanf(value, "%d", field);
  } else if (reply != nullptr && replyLength > 0) {
    kvSnprintf(reply, static_cast<size_t>(replyLength), "%d", *field);
  }
  return kVideoCtlHandled;
}
