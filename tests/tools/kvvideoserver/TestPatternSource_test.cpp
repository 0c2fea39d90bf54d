// Tests of the test picture end to end: fields received by the suite's network receiver and
// decoded by its decoder show the bars, the moving box and the text at the standard's size.
#include "tools/kvvideoserver/TestPatternSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/tools/kvvideoserver/DecodedField.h"
#include "tests/tools/kvvideoserver/StreamReceivers.h"
#include "tools/kvvideoserver/TestPattern.h"
#include "tools/kvvideoserver/VideoServer.h"

namespace {

using kvvideoserver::TestPattern;

class TestPatternSourceTest : public ReceiverTest {};

// The expected box position is worked out from the number in each frame's header, so the test ties
// the numbering of the stream to the picture drawn in it. The server is declared before the
// receiver and so outlives it in each round.
TEST_F(TestPatternSourceTest, ReceivedFieldsDecodeToTheStandardsSizeAndShowTheMovingPicture) {
  const struct {
    bool ntsc;
    // Lines of one field, half of the full picture: 288 stands for 576 lines and 240 for 480.
    int32_t fieldHeight;
  } cases[] = {{false, 288}, {true, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ntsc ? "NTSC" : "PAL");
    kvvideoserver::ServerOptions options;
    options.ntsc = c.ntsc;
    kvvideoserver::VideoServer server(options);
    std::string error;
    StreamReceiver receiver(server.video().getPort(), ServerController::kProtocolUDP, error);
    ASSERT_EQ("", error);
    // The caller owns the descriptor and releases it with free, hence the deleter in place of
    // delete.
    std::unique_ptr<StreamInfo, decltype(&std::free)> info(receiver.getStream()->getStreamInfo(), &std::free);
    ASSERT_NE(nullptr, info);
    // The full picture of the standard, as a site's camera describes it: a recording of the
    // stream reads back (the coded size mapped to a full picture) as the same picture.
    EXPECT_EQ(720u, info->video.vidx);
    EXPECT_EQ(2u * c.fieldHeight, info->video.vidy);
    EXPECT_EQ(0u, info->video.scale);
    EXPECT_EQ(720, info->video.bmi.biWidth);
    EXPECT_EQ(2 * c.fieldHeight, info->video.bmi.biHeight);
    uint32_t fullWidth = 0, fullHeight = 0, format = 0, rate = 0, flags = 0;
    EXPECT_EQ(0, StreamInfo::scaleFromSize(info->video.bmi.biWidth, info->video.bmi.biHeight, &fullWidth, &fullHeight,
                                           &format, &rate, &flags));
    EXPECT_EQ(info->video.videoFormat, format);
    const std::vector<ReceivedFrame> frames = receiver.take(2);
    ASSERT_EQ(2u, frames.size());
    const TestPattern pattern(720, c.fieldHeight);
    std::vector<int> textPixels;
    for (const ReceivedFrame& frame : frames) {
      SCOPED_TRACE(testing::Message() << "field " << frame.chunkNumber);
      // The descriptor gives the height of the full picture, but a frame carries one field, so the
      // decoder is set up for half the lines.
      const DecodedField field(info->video.bmi.biWidth, info->video.bmi.biHeight / 2, frame.payload);
      EXPECT_EQ(720, field.outputWidth());
      EXPECT_EQ(c.fieldHeight, field.outputHeight());
      // At a width of 720 the second sample lies at x = 720 * 13 / 16 = 585, the middle of the
      // seventh eighth of the line; x = 40 lies in the first eighth. The colours are checked
      // against bounds, as coding and decoding do not give back exact values.
      const Bgr white = field.at(40, 10), blue = field.at(720 * 13 / 16, 10);
      EXPECT_NEAR(white.g, white.r, 12);
      EXPECT_GT(white.g, 150);
      EXPECT_GT(blue.b, 150);
      EXPECT_LT(blue.g, 80);
      // The row eight lines below the top of the box is searched for its first bright pixel, which
      // may be up to three pixels off the calculated edge.
      EXPECT_NEAR(pattern.boxLeft(frame.chunkNumber), field.firstBright(pattern.boxTop() + 8), 3);
      // 27 rows take in both lines of text: the time starts 16 rows below the counter and is 11
      // rows high.
      textPixels.push_back(field.brightPixels(pattern.textTop(), pattern.textTop() + 27));
      EXPECT_GT(textPixels.back(), 200) << "the counter and the time";
    }
    // Both sides come from the pattern, so what is tested here is the received numbers: two fields
    // in a row have to lie one box step apart.
    EXPECT_EQ(pattern.boxLeft(frames[0].chunkNumber) + TestPattern::kBoxStep, pattern.boxLeft(frames[1].chunkNumber));
  }
}

// Hundredths are cut, not rounded: 3723456 ms is 1 h, 2 min, 3 s and 456 ms and gives .45. Whole
// days drop out, so three days and five seconds read as 00:00:05.00.
TEST(TestPatternSourceTimeText, IsTheTimeOfDayInUtcToTheHundredth) {
  using std::chrono::milliseconds;
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {{0, "00:00:00.00 UTC"},
               {3723456, "01:02:03.45 UTC"},
               {86399990, "23:59:59.99 UTC"},
               {86400000 * 3 + 5000, "00:00:05.00 UTC"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.text,
              kvvideoserver::TestPatternSource::timeText(std::chrono::system_clock::time_point(milliseconds(c.ms))));
}

// Three pictures are drawn: b differs from a only in its field number and c only in its time text.
// Comparing the rows of each line of text then shows that each input changes its own line and
// leaves the other alone.
TEST(TestPatternRender, DrawsTheCounterOfEachFieldAndTheTimeGiven) {
  const TestPattern pattern(720, 288);
  std::vector<uint8_t> a, b, c;
  pattern.render(7, "12:00:00.00 UTC", a);
  pattern.render(7 + 164, "12:00:00.00 UTC", b);  // the box at the same place, another counter
  pattern.render(7, "12:00:00.02 UTC", c);
  // Two bytes a pixel, so a row is 1440 bytes; the comparison below turns row numbers into byte
  // offsets with that figure.
  ASSERT_EQ(720u * 288 * 2, a.size());
  // The rows run from top up to but not including bottom.
  const auto differ = [&](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, int32_t top, int32_t bottom) {
    for (size_t i = static_cast<size_t>(top) * 1440; i < static_cast<size_t>(bottom) * 1440; ++i)
      if (x[i] != y[i]) return true;
    return false;
  };
  const int32_t counterLine = pattern.textTop(), timeLine = pattern.textTop() + 16;
  EXPECT_TRUE(differ(a, b, counterLine, counterLine + 11));
  EXPECT_FALSE(differ(a, b, timeLine, timeLine + 11));
  EXPECT_FALSE(differ(a, c, counterLine, counterLine + 11));
  EXPECT_TRUE(differ(a, c, timeLine, timeLine + 11));
}

}  // namespace
