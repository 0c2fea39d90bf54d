// FieldEncoder.cpp - the codec and its payload guard around one field at a time.
#include "tools/kvvideoserver/FieldEncoder.h"


#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FramePayloadGuard.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"

namespace kvvideoserver {

namespace {

// Turns one packed field into the bytes of one compressed frame. The guard encodes through the
// codec into a word buffer that is allocated once and reused, and each call returns its own copy.
constexpr uint32_t kColourFlags = 3;  // chroma coded

}  // namespace

FieldEncoder::FieldEncoder(int32_t width, int32_t frameHeight, int32_t quality)
    : width(width),
      codec(std::make_unique<MMXDecoder_zest>(width, frameHeight, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, kColourFlags,
                                              nullptr, "FieldEncoder")),
      guard(std::make_unique<FramePayloadGuard>(*codec)),
      payload(FramePayloadGuard::kChunkPayloadWords) {
  codec->setQuality(quality);
}

// Defaulted here because deleting through unique_ptr needs the complete codec and guard types,
// which the header only forward-declares.
FieldEncoder::~FieldEncoder() = default;

std::vector<uint8_t> FieldEncoder::encode(const std::vector<uint8_t>& field, bool second) {
  const int32_t length = guard->encode(payload.data(), second ? kFrameSecondField : kFrameFirstField, FRAMEBUF_YUY2,
                                       const_cast<uint8_t*>(field.data()), width);
  if (length <= 0) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
  // The length leaves out the trailing separator word, hence the extra one: a length of 100 copies
  // 101 words, 404 bytes.
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(length + 1) * sizeof(uint32_t));
}

}  // namespace kvvideoserver
