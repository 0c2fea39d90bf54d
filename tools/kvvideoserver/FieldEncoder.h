// FieldEncoder.h - packed YCbCr 4:2:2 fields into compressed video frames, with our own codec.
//
// Each field becomes one frame of type first or second field that fits a stream chunk
// (FramePayloadGuard.h), followed by its final separator word.
//
// Thread safety: none; one thread encodes at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class FramePayloadGuard;
class MMXDecoder_zest;

namespace kvvideoserver {

class FieldEncoder {
 public:
  // For fields of `width` x `frameHeight` / 2 at codec quality `quality`. Throws the codec's
  // JError* for a size it cannot code.
  FieldEncoder(int32_t width, int32_t frameHeight, int32_t quality);
  ~FieldEncoder();
  FieldEncoder(const FieldEncoder&) = delete;
  FieldEncoder& operator=(const FieldEncoder&) = delete;

  // The frame of `field` (width x frameHeight / 2 x 2 bytes) as bytes; `second` marks the
  // second field. Empty when no packing fitted a chunk.
  std::vector<uint8_t> encode(const std::vector<uint8_t>& field, bool second);

 private:
  int32_t width;
  std::unique_ptr<MMXDecoder_zest> codec;
  std::unique_ptr<FramePayloadGuard> guard;
  std::vector<uint32_t> payload;
};

}  // namespace kvvideoserver
