// AvCodecBaseline.h - the comparison codecs of the decoder benchmark: the test sequence coded by
// libavcodec's MJPEG and H.264 encoders, and its single-threaded decoders.
//
// MJPEG codes every picture on its own from 4:2:2 planes at a fixed quantiser scale; H.264 codes
// the sequence from 4:2:0 planes at a fixed quantiser with the encoder's default group of
// pictures. Decoding gives pictures in display order.
//
// Thread safety: none; one thread per stream.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kvbench {

enum class AvKind { kMjpeg, kH264 };

struct AvStream {
  AvKind kind;
  std::vector<std::vector<uint8_t>> packets;  // each with the decoder's input padding after it
  size_t bytes = 0;
};

// True when this build links libavcodec.
bool avAvailable();

// Codes pictures 0 to count - 1 of the test sequence at quantiser `q` (MJPEG: 2 to 31, H.264: QP).
AvStream avEncode(AvKind kind, int q, int count);

// Decodes `stream` on the calling thread; `onPicture` (may be empty) gets each picture's index and
// luma plane. Returns the number of pictures decoded.
using LumaSink = std::function<void(int index, const uint8_t* luma, int32_t stride)>;
int avDecode(const AvStream& stream, const LumaSink& onPicture);

}  // namespace kvbench
