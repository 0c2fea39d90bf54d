// Tests of the conversion pump: every frame converted in order for one-to-one, two-to-one and
// one-to-two conversions, conversion errors, changing and ending source and sink, and prompt
// destruction while the pump waits for input or for a free sink chunk.
#include "kvapi/kvstream/core/JStreamGateway.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr uint32_t kChunk = 96;

enum class Shape { kOneToOne, kTwoToOne, kOneToTwo };

struct Call {
  uint32_t input;  // the input frame's number
  const uint8_t* output;
};

// Writes into the output payload one 32-bit word per input frame: its number x 10, plus the
// part for a one-to-two conversion. Throws on the frame numbered `failOn`.
class NumberGateway : public JStreamGateway {
 public:
  explicit NumberGateway(Shape shape, uint32_t failOn = ~0u) : JStreamGateway(0), shape(shape), failOn(failOn) {}
  ~NumberGateway() override { stopPump(); }

  void convert(uint8_t* input, uint8_t* output, bool* inputDone, bool* outputDone) override {
    const uint32_t number = reinterpret_cast<const FrameHeader*>(input)->getNumber();
    {
      std::lock_guard<std::mutex> hold(mutex);
      calls.push_back({number, output});
    }
    called.notify_all();
    if (number == failOn) throw new JTextError("cannot convert", __FILE__, __LINE__);
    auto* out = reinterpret_cast<FrameHeader*>(output);
    auto* words = reinterpret_cast<uint32_t*>(out->payload());
    switch (shape) {
      case Shape::kOneToOne:
        words[0] = number * 10;
        out->setLength(4);
        *inputDone = *outputDone = true;
        break;
      case Shape::kTwoToOne:
        words[pending] = number * 10;
        out->setLength(4 * ++pending);
        *inputDone = true;
        *outputDone = pending == 2;
        if (pending == 2) pending = 0;
        break;
      case Shape::kOneToTwo:
        words[0] = number * 10 + part;
        out->setLength(4);
        *outputDone = true;
        *inputDone = part == 1;
        part ^= 1;
        break;
    }
  }

  // Returns once convert was called with the frame numbered `number`.
  void waitForCallWith(uint32_t number) {
    std::unique_lock<std::mutex> hold(mutex);
    called.wait(hold, [&] {
      for (const Call& call : calls)
        if (call.input == number) return true;
      return false;
    });
  }

  std::vector<Call> takeCalls() {
    std::lock_guard<std::mutex> hold(mutex);
    return calls;
  }

 private:
  const Shape shape;
  const uint32_t failOn;
  uint32_t pending = 0;
  uint32_t part = 0;
  std::mutex mutex;
  std::condition_variable called;
  std::vector<Call> calls;
};

// A reader of the sink that collects the words of each output frame.
class SinkReader : public TestClient {
 public:
  // Connects to `sink` and reads a frame published there first, so that the reads that follow
  // take every later frame in order (a client's first read takes the newest frame).
  // REQUIRES: no gateway writes `sink` yet.
  void follow(JStream& sink) {
    connect(&sink, nullptr);
    test_frame::publish(sink, 999, 8);
    ASSERT_NE(-1, read());
  }

  std::vector<uint32_t> next() {
    const auto* frame = reinterpret_cast<const FrameHeader*>(waitFrame(nullptr, nullptr, 0, 0));
    const auto* words = reinterpret_cast<const uint32_t*>(frame->payload());
    std::vector<uint32_t> out(words, words + frame->getLength() / 4);
    releaseFrame();
    return out;
  }
};

void publishNumber(JStream& stream, uint32_t number) { test_frame::publish(stream, number, 8); }

TEST(JStreamGateway, ConvertsEveryFrameInOrder) {
  const struct {
    const char* what;
    Shape shape;
    uint32_t inputsPerStep;
    std::vector<std::vector<uint32_t>> outputsPerStep;  // of the first step; later steps add 10 per input
  } cases[] = {
      {"one to one", Shape::kOneToOne, 1, {{0}}},
      {"two to one", Shape::kTwoToOne, 2, {{0, 10}}},
      {"one to two", Shape::kOneToTwo, 1, {{0}, {1}}},
  };
  constexpr uint32_t kSteps = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JStream source(kChunk, 5, false, 1, true);
    JStream sink(kChunk, 5, false, 1, true);
    SinkReader reader;
    reader.follow(sink);
    NumberGateway gateway(c.shape);
    gateway.setSourceAndSink(&source, &sink);
    uint32_t number = 0;
    for (uint32_t step = 0; step < kSteps; ++step) {
      const uint32_t first = number;
      // One input at a time: a reader that finds two new frames takes the newest first.
      for (uint32_t i = 0; i < c.inputsPerStep; ++i, ++number) {
        publishNumber(source, number);
        gateway.waitForCallWith(number);
      }
      for (const auto& expected : c.outputsPerStep) {
        std::vector<uint32_t> want;
        for (uint32_t word : expected) want.push_back(word + first * 10);
        ASSERT_EQ(want, reader.next()) << "step " << step;
      }
    }
    EXPECT_EQ(0, reader.lostFrames);
    const std::vector<Call> calls = gateway.takeCalls();
    ASSERT_EQ(c.shape == Shape::kOneToTwo ? 2 * kSteps : number, calls.size());
    for (size_t i = 0; i + 1 < calls.size(); i += 2) {
      if (c.shape == Shape::kTwoToOne) {
        EXPECT_EQ(calls[i].output, calls[i + 1].output) << "the same output chunk gets both inputs";
      }
      if (c.shape == Shape::kOneToTwo) {
        EXPECT_EQ(calls[i].input, calls[i + 1].input) << "the same input twice";
      }
    }
  }
}

TEST(JStreamGateway, AConversionErrorLosesOnlyThatFrame) {
  ScopedLogCapture log(0xFFFFFFFFu, "%c|%m");
  JStream source(kChunk, 5, false, 1, true);
  JStream sink(kChunk, 5, false, 1, true);
  SinkReader reader;
  reader.follow(sink);
  NumberGateway gateway(Shape::kOneToOne, 2);
  gateway.setSourceAndSink(&source, &sink);
  for (uint32_t n = 0; n < 2; ++n) {
    publishNumber(source, n);
    EXPECT_EQ(std::vector<uint32_t>{n * 10}, reader.next());
  }
  publishNumber(source, 2);
  publishNumber(source, 3);
  EXPECT_EQ(std::vector<uint32_t>{30}, reader.next()) << "frame 2 failed, frame 3 converted";
  EXPECT_EQ(0, reader.lostFrames) << "the failed chunk was given back, not published";
  EXPECT_EQ(1u, log->linesContaining("Exception CATCH|cannot convert").size());
}

TEST(JStreamGateway, IdlesWithoutSourceOrSinkAndFollowsTheirChanges) {
  auto source = std::make_unique<JStream>(kChunk, 5, false, 1, true);
  auto sink = std::make_unique<JStream>(kChunk, 5, false, 1, true);
  NumberGateway gateway(Shape::kOneToOne);
  SinkReader reader;
  reader.follow(*sink);

  gateway.setSink(sink.get());
  gateway.setSource(source.get());
  publishNumber(*source, 0);
  EXPECT_EQ(std::vector<uint32_t>{0}, reader.next());

  // The sink ends: the pump lets it go and idles; the frames that the source still holds when a
  // new sink comes are converted then, in order.
  reader.connect(nullptr, nullptr);
  gateway.setSink(nullptr);
  sink.reset();
  publishNumber(*source, 1);

  auto newSink = std::make_unique<JStream>(kChunk, 5, false, 1, true);
  reader.follow(*newSink);
  gateway.setSink(newSink.get());
  publishNumber(*source, 2);
  EXPECT_EQ(std::vector<uint32_t>{10}, reader.next());
  EXPECT_EQ(std::vector<uint32_t>{20}, reader.next());

  // The source ends: the pump detaches from it; a new source continues.
  gateway.setSource(nullptr);
  EXPECT_EQ(0u, source->getBuffer()->readerBits.load()) << "the pump's reader has left the old source";
  source.reset();
  JStream newSource(kChunk, 5, false, 1, true);
  gateway.setSource(&newSource);
  publishNumber(newSource, 3);
  EXPECT_EQ(std::vector<uint32_t>{30}, reader.next());
  EXPECT_EQ(0, reader.lostFrames);
  reader.connect(nullptr, nullptr);
  gateway.setSourceAndSink(nullptr, nullptr);
}

TEST(JStreamGateway, ANewSinkNeverGetsTheOldSinksHalfWrittenChunk) {
  JStream source(kChunk, 5, false, 1, true);
  JStream oldSink(kChunk, 5, false, 1, true);
  JStream newSink(kChunk, 5, false, 1, true);
  SinkReader oldReader, newReader;
  oldReader.follow(oldSink);
  newReader.follow(newSink);
  NumberGateway gateway(Shape::kTwoToOne);
  gateway.setSourceAndSink(&source, &oldSink);
  publishNumber(source, 0);
  gateway.waitForCallWith(0);  // half of an output frame is in a chunk of the old sink
  gateway.setSink(&newSink);
  publishNumber(source, 1);
  publishNumber(source, 2);
  const std::vector<uint32_t> pair = newReader.next();  // its first word is lost with the old chunk
  ASSERT_EQ(2u, pair.size());
  EXPECT_EQ(10u, pair[1]);
  gateway.waitForCallWith(2);  // the pair went out before frame 2 was taken
  const std::vector<Call> calls = gateway.takeCalls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_NE(calls[0].output, calls[1].output) << "the old sink's chunk was given back with the old sink";
  EXPECT_EQ(-1, oldReader.read()) << "nothing was published on the old sink";
}

TEST(JStreamGateway, StopsPromptlyWhileWaitingForInputOrForAFreeChunk) {
  JStream source(kChunk, 5, false, 1, true);
  {
    JStream sink(kChunk, 5, false, 1, true);
    NumberGateway quiet(Shape::kOneToOne);
    quiet.setSourceAndSink(&source, &sink);
  }  // the source never published: the wait ends on the changing flag

  JStream full(kChunk, 0, false, 0, true);  // one chunk, held below by a reader
  SinkReader holder;
  holder.connect(&full, nullptr);
  publishNumber(full, 0);
  ASSERT_EQ(0, holder.read());
  JStream spare(kChunk, 5, false, 1, true);
  SinkReader reader;
  reader.follow(spare);
  {
    NumberGateway blocked(Shape::kOneToOne);
    blocked.setSourceAndSink(&source, &full);
    publishNumber(source, 1);
    // Only setters and the destructor get the pump out of its retries; a new sink does at once.
    blocked.setSink(&spare);
    publishNumber(source, 2);
    std::vector<uint32_t> got = reader.next();
    EXPECT_TRUE(got == std::vector<uint32_t>{10} || got == std::vector<uint32_t>{20});
    blocked.setSink(&full);
    publishNumber(source, 3);
  }  // retrying for a chunk of `full`: the destructor still returns
  EXPECT_EQ(0u, source.getBuffer()->readerBits.load());
}

}  // namespace
