// AvCodecBaseline.h - the comparison codecs of the decoder benchmark: the test sequences coded by
// libavcodec's MJPEG and H.264 encoders, their single-threaded decoders, and libyuv's conversion
// of decoded 4:2:2 planes to 32-bit BGR.
//
// MJPEG codes every picture on its own from 4:2:2 planes at a fixed quantiser scale; H.264 codes
// the sequence from 4:2:0 planes at a fixed quantiser with the encoder's default group of
// pictures. Decoding gives pictures in display order.
//
// Thread safety: none; one thread per stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bench/kvapi/kvcodec/decoder/TestSequence.h"

namespace kvbench {

enum class AvKind { kMjpeg, kH264 };

struct AvStream {
  AvKind kind;
  std::vector<std::vector<uint8_t>> packets;  // each with the decoder's input padding after it
  size_t bytes = 0;
};

// True when this build links libavcodec.
bool avAvailable();

// Codes pictures 0 to count - 1 of a test sequence at quantiser `q` (MJPEG: 1 to 31, H.264: QP).
AvStream avEncode(AvKind kind, Pattern pattern, int q, int count);

// A decoded picture's Y, Cb and Cr planes.
struct AvPicture {
  const uint8_t* planes[3];
  int32_t strides[3];
};

// Decodes `stream` on the calling thread; `onPicture` (may be empty) gets each picture's index and
// planes. Returns the number of pictures decoded.
using PictureSink = std::function<void(int index, const AvPicture& picture)>;
int avDecode(const AvStream& stream, const PictureSink& onPicture);

// A single-threaded decoder kept open from call to call, so that a stream can be decoded a few
// pictures at a time between other work. Picture indices count on from call to call.
class AvDecoder {
 public:
  explicit AvDecoder(AvKind kind);
  ~AvDecoder();
  AvDecoder(const AvDecoder&) = delete;
  AvDecoder& operator=(const AvDecoder&) = delete;

  // Decodes packets [first, end) of `stream` and hands out the pictures they give; returns their
  // number.
  int decode(const AvStream& stream, size_t first, size_t end, const PictureSink& onPicture);
  // Ends the stream: hands out the pictures still held; returns their number.
  int flush(const PictureSink& onPicture);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// True when this build links libyuv.
bool yuvAvailable();

// A 4:2:2 picture of the test size into 32-bit BGR (bytes B, G, R, 255) at `pitch` pixels per line.
void i422ToBgr32(const AvPicture& picture, uint8_t* bgr, int32_t pitch);

}  // namespace kvbench
