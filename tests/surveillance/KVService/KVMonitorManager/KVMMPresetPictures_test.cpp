// Preset pictures: every stored frame is one the codec reads strictly and decodes to its
// standard's field, showing its family's text on a dark ground; the repeat frames leave a
// temporal group showing the picture.
#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/MMXDecoder_zest.h"
#include "kvapi/kvcodec/TemporalDecoder.h"
#include "kvapi/kvutils/base/JError.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"

namespace {

constexpr size_t kFamilies = 6;
constexpr int32_t kWidth = 720;

int32_t heightOf(bool is60Hz) { return is60Hz ? 486 : 576; }

std::string textOf(JError* error) {
  char text[600];
  error->describe(text, sizeof text);
  delete error;
  return text;
}

// A stream chunk's payload holding `frame` at its start; what follows is not a frame.
std::vector<uint32_t> inChunk(const PresetPicture& frame) {
  std::vector<uint32_t> chunk(kDefaultFrameWords, 0x12345678u);
  std::memcpy(chunk.data(), frame.data, frame.length);
  return chunk;
}

struct DecodedField {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> yuy2;
  uint8_t luma(int32_t x, int32_t y) const { return yuy2[(static_cast<size_t>(y) * width + x) * 2]; }
};

// Reads `frame` strictly (a fault fails the test), then decodes it to YCbCr 4:2:2.
DecodedField decode(const PresetPicture& frame, bool is60Hz) {
  DecodedField field;
  MMXDecoder_zest decoder(kWidth, heightOf(is60Hz), 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * heightOf(is60Hz) * 2, 0);
  std::vector<uint32_t> chunk = inChunk(frame);
  try {
    decoder.parseOnly(chunk.data(), 0, FRAMEBUF_YUY2, out.data(), kWidth);
  } catch (JError* error) {
    ADD_FAILURE() << "strict reader: " << textOf(error);
    return field;
  }
  chunk = inChunk(frame);
  decoder.decodeTimed(chunk.data(), FRAMEBUF_YUY2, out.data(), kWidth);
  field.width = decoder.outputWidth();
  field.height = decoder.outputHeight();
  field.yuy2 = std::move(out);
  return field;
}

int32_t brightSamples(const DecodedField& field, int32_t top, int32_t bottom) {
  int32_t count = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = 0; x < field.width; ++x) count += field.luma(x, y) > 150;
  return count;
}

TEST(KVMMPresetPictures, EveryPictureIsAKeyFrameShowingTextOnADarkGround) {
  std::vector<std::vector<uint8_t>> seen;
  for (bool is60Hz : {false, true})
    for (size_t family = 0; family < kFamilies; ++family) {
      SCOPED_TRACE(testing::Message() << "family " << family << (is60Hz ? " 60 Hz" : " 50 Hz"));
      const PresetPicture picture = presetPicture(family, is60Hz);
      ASSERT_GT(picture.length, 8u);
      uint32_t words[2];
      std::memcpy(words, picture.data, sizeof words);
      EXPECT_EQ(kFrameSeparator, words[0]);
      EXPECT_EQ(is60Hz ? kFrameSecondField : kFrameFirstField, words[1]);

      const DecodedField field = decode(picture, is60Hz);
      if (HasFailure()) return;
      EXPECT_EQ(kWidth, field.width);
      EXPECT_EQ(heightOf(is60Hz) / 2, field.height);
      for (int32_t y : {0, field.height / 2, field.height - 1})
        for (int32_t x : {0, 8, field.width - 1}) EXPECT_LT(field.luma(x, y), 60) << x << "," << y;
      // The text line sits in the middle third, and nothing bright is outside it.
      EXPECT_GT(brightSamples(field, field.height / 3, 2 * field.height / 3), 500);
      EXPECT_EQ(0, brightSamples(field, 0, field.height / 3));
      EXPECT_EQ(0, brightSamples(field, 2 * field.height / 3, field.height));
      for (const std::vector<uint8_t>& other : seen) EXPECT_NE(other, field.yuy2) << "two pictures alike";
      seen.push_back(field.yuy2);
    }
}

// A repeat frame read after a picture leaves no trace of it: all its coefficients are zero, and
// it is decoded over the whole field.
TEST(KVMMPresetPictures, RepeatFrameDecodesToAFlatField) {
  for (bool is60Hz : {false, true}) {
    SCOPED_TRACE(is60Hz ? "60 Hz" : "50 Hz");
    MMXDecoder_zest decoder(kWidth, heightOf(is60Hz), 0, FRAMEBUF_YUY2, nullptr, 0, nullptr, 3, nullptr, "");
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * heightOf(is60Hz) * 2, 0);
    std::vector<uint32_t> chunk = inChunk(presetPicture(0, is60Hz));
    decoder.decodeTimed(chunk.data(), FRAMEBUF_YUY2, out.data(), kWidth);
    for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<uint8_t>(k * 7);
    chunk = inChunk(presetRepeatFrame(is60Hz));
    decoder.decodeTimed(chunk.data(), FRAMEBUF_YUY2, out.data(), kWidth);
    EXPECT_EQ(kWidth, decoder.outputWidth());
    EXPECT_EQ(heightOf(is60Hz) / 2, decoder.outputHeight());
    const size_t used = static_cast<size_t>(decoder.outputWidth()) * decoder.outputHeight() * 2;
    int32_t uneven = 0;
    for (size_t k = 0; k < used; ++k) uneven += out[k] != out[k % 4];
    EXPECT_EQ(0, uneven);
  }
}

// As a soft camera plays a temporal preset: the picture, then three repeat frames, word 1 a
// running sequence number. Every picture the temporal decoder shows is the still picture.
TEST(KVMMPresetPictures, TemporalGroupShowsThePictureThroughout) {
  for (bool is60Hz : {false, true}) {
    SCOPED_TRACE(is60Hz ? "60 Hz" : "50 Hz");
    const PresetPicture picture = presetPicture(static_cast<size_t>(PresetFamily::kFormatMismatch), is60Hz);
    const DecodedField still = decode(picture, is60Hz);
    if (HasFailure()) return;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * heightOf(is60Hz) * 2, 0);
    TemporalDecoder temporal(2, kWidth, heightOf(is60Hz), 0, FRAMEBUF_YUY2, out.data(), kWidth, nullptr, 3, nullptr,
                             "");
    int32_t shown = 0, worst = 0;
    for (uint32_t sequence = 0; sequence < 12; ++sequence) {
      std::vector<uint32_t> chunk = inChunk(sequence % 4 == 0 ? picture : presetRepeatFrame(is60Hz));
      chunk[1] = sequence;
      std::fill(out.begin(), out.end(), 0);
      if (!temporal.decodeTemporalFrame(chunk.data())) continue;
      ++shown;
      for (size_t k = 0; k < static_cast<size_t>(still.width) * still.height * 2; ++k)
        worst = std::max(worst, std::abs(out[k] - still.yuy2[k]));
    }
    EXPECT_GE(shown, 8);
    EXPECT_EQ(0, worst);  // the temporal sums of zero leave the picture's coefficients as they are
  }
}

}  // namespace
