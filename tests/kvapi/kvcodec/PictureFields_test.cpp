// Field views of interlaced pictures: which line each field starts on, its pitch and type word.
#include "kvapi/kvcodec/PictureFields.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/FrameBufferType.h"
#include "kvapi/kvcodec/FrameFormat.h"

namespace {

TEST(PictureFields, FieldsStartOnTheLineTheDecoderInterleavesThemTo) {
  const struct {
    int32_t width, height;
    uint32_t type;
    int32_t pitch, unitBytes;
    int firstLine, secondLine;
  } cases[] = {
      {720, 576, FRAMEBUF_BGR, 720, 4, 0, 1},  // second field on the lower line
      {720, 576, FRAMEBUF_YUY2, 720, 2, 0, 1},
      {720, 486, FRAMEBUF_BGR, 736, 4, 1, 0},    // first field on the lower line
      {352, 288, FRAMEBUF_RGB24, 352, 4, 0, 1},  // other sizes read like the 576-line ones
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << c.type);
    std::vector<uint8_t> picture(static_cast<size_t>(c.pitch) * c.unitBytes * c.height);
    const PictureFields fields(picture.data(), c.width, c.height, c.pitch, c.type);
    const PictureFields::Field first = fields.field(0), second = fields.field(1);
    EXPECT_EQ(picture.data() + c.firstLine * c.pitch * c.unitBytes, first.pixels);
    EXPECT_EQ(picture.data() + c.secondLine * c.pitch * c.unitBytes, second.pixels);
    EXPECT_EQ(2 * c.pitch, first.linePitch);
    EXPECT_EQ(2 * c.pitch, second.linePitch);
    EXPECT_EQ(kFrameFirstField, first.frameType);
    EXPECT_EQ(kFrameSecondField, second.frameType);
  }
}

}  // namespace
