// PresetPictureEncoding.cpp - a field through the codec's analysis and packing.
#include "tools/kvpresetpictures/PresetPictureEncoding.h"

#include <cstddef>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

constexpr uint32_t kFullColour = 3;
constexpr uint32_t kField525Tag = 0x41000000u;

}  // namespace

std::vector<uint8_t> encodePresetFrame(const VideoStandardSize& standard, std::vector<uint8_t> field) {
  MMXDecoder_zest coder(standard.width, standard.height, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, kFullColour, nullptr,
                        "");
  coder.setQuality(kPresetQuality);
  // Packing writes at most one word per coefficient and a few per block.
  std::vector<uint32_t> words(static_cast<size_t>(standard.width) * standard.height + 1024);
  const int32_t length = coder.encodeInto(words.data(), FRAMEBUF_YUY2, field.data(), standard.width);
  // A reader clears the last two words of its chunk.
  if (length > kDefaultFrameWords - 2) throw new JTextError(__FILE__, __LINE__, "frame too large for a stream chunk");
  words[1] = standard.lines525 ? kField525Tag : kFrameFirstField;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return bytes;
}
