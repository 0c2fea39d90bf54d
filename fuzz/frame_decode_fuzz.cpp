// Feeds arbitrary words to the frame parsers as a compressed frame: the lenient decode and the
// strict parse run at the scale the first byte picks, in a buffer exactly as long as the input,
// and nothing reads or writes outside the frame or a coefficient plane.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tests/support/PlaneDecoder.h"

namespace {

constexpr int32_t kWidth = 176, kHeight = 144;

PlaneDecoder& decoderFor(int scale) {
  static std::unique_ptr<PlaneDecoder> decoders[6];
  if (!decoders[scale]) decoders[scale] = std::make_unique<PlaneDecoder>(kWidth, kHeight, scale, 0);
  return *decoders[scale];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + 4) return 0;
  const int scale = data[0] % 6;
  const size_t count = (size - 1) / 4;
  std::vector<uint32_t> frame(count);
  std::memcpy(frame.data(), data + 1, count * 4);
  std::vector<uint32_t> copy = frame;
  PlaneDecoder& decoder = decoderFor(scale);
  try {
    decoder.decodeTimedWithLength(frame.data(), static_cast<int32_t>(count), 2, nullptr, 0);
  } catch (JError* error) {
    delete error;
  }
  try {
    decoder.parseOnly(copy.data(), static_cast<int32_t>(count), 2, nullptr, 0);
  } catch (JError* error) {
    delete error;
  }
  return 0;
}
