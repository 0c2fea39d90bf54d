// Tests of the cached coder of the test picture: each field decodes as the field coded whole
// does, and the cache gives back the background after every field.
#include "tools/kvvideoserver/PatternCoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/kvcodec/FramePayloadGuard.h"
#include "tests/tools/kvvideoserver/DecodedField.h"
#include "tools/kvvideoserver/TestPattern.h"

namespace {

using kvvideoserver::PatternCoder;
using kvvideoserver::TestPattern;

// Shared by the cached coder and the reference, so a difference between their pictures can't come
// from the quality setting.
constexpr int32_t kQuality = 90;

// Field `number` drawn in full and coded whole.
std::vector<uint8_t> codedWhole(const TestPattern& pattern, uint32_t number, const std::string& time) {
  // This codec only encodes, so it gets no output picture. Its height is that of the full picture,
  // twice the field height of the pattern.
  MMXDecoder_zest codec(pattern.width(), pattern.height() * 2, 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  codec.setQuality(kQuality);
  FramePayloadGuard guard(codec);
  std::vector<uint32_t> payload(FramePayloadGuard::kChunkPayloadWords);
  std::vector<uint8_t> field;
  pattern.render(number, time, field);
  // Odd numbers are first fields and even ones second fields, the same rule the test checks in the
  // cached frame.
  const int32_t length = guard.encode(payload.data(), number % 2 ? kFrameFirstField : kFrameSecondField, FRAMEBUF_YUY2,
                                      field.data(), pattern.width());
  const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
  // The returned length is one word short of the frame, so length + 1 words of 4 bytes are copied.
  return std::vector<uint8_t>(bytes, bytes + (length + 1) * 4);
}

TEST(PatternCoder, EachFieldDecodesAsTheFieldCodedWhole) {
  // The cases mix odd and even fields and both field heights, and include the largest 32-bit field
  // number.
  const struct {
    int32_t fieldHeight;
    uint32_t number;
    const char* time;
  } cases[] = {{288, 1, "00:00:00.00 UTC"},
               {288, 2, "23:59:59.99 UTC"},
               {288, 165, "12:34:56.78 UTC"},
               {288, 4294967295u, "01:02:03.04 UTC"},
               {240, 77, "18:00:00.50 UTC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldHeight << " lines, field " << c.number << " " << c.time);
    const TestPattern pattern(720, c.fieldHeight);
    PatternCoder coder(pattern, c.fieldHeight * 2, kQuality);
    const std::vector<uint8_t> cached = coder.encode(c.number, c.time);
    ASSERT_FALSE(cached.empty());
    // The second word of a coded frame holds its field type.
    EXPECT_EQ(c.number % 2 ? kFrameFirstField : kFrameSecondField, reinterpret_cast<const uint32_t*>(cached.data())[1]);
    const DecodedField fromCache(720, c.fieldHeight, cached);
    const DecodedField whole(720, c.fieldHeight, codedWhole(pattern, c.number, c.time));
    // The frames are compared as pictures, not byte by byte. 45 dB allows a mean squared error of
    // about 2 per colour value, since 65025 / 10^4.5 is 2.06.
    EXPECT_GT(fromCache.psnr(whole), 45.0);
    EXPECT_EQ(pattern.boxLeft(c.number), fromCache.firstBright(pattern.boxTop() + 8));
  }
}

TEST(PatternCoder, AFieldCodedAgainAfterOthersIsTheSameFrame) {
  const TestPattern pattern(720, 288);
  PatternCoder coder(pattern, 576, kQuality);
  const std::vector<uint8_t> first = coder.encode(10, "10:00:00.00 UTC");
  // Nine other fields with another time text go through the same coder, each changing the cached
  // background. Any change left behind would show up in field 10 when it is coded again, and here
  // the bytes have to be identical.
  for (uint32_t number = 11; number < 20; ++number) coder.encode(number, "10:00:00.02 UTC");
  EXPECT_EQ(first, coder.encode(10, "10:00:00.00 UTC")) << "every change of the fields between was undone";
}

}  // namespace
