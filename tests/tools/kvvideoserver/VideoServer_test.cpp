// Tests of the bundled video server against the suite's own network receivers: several clients
// at once, the multicast group on loopback, a recording and an MP3 file served in a loop.
#include "tools/kvvideoserver/VideoServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kvstream/network/NetMike2.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/mp3/JMP3.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/tools/kvvideoserver/StreamReceivers.h"

namespace {

using kvvideoserver::ServerOptions;
using kvvideoserver::VideoServer;

// Frames numbered one after the other, each a field frame whose type follows its number.
void expectConsecutiveFields(const std::vector<ReceivedFrame>& frames, size_t count) {
  // A failed ASSERT leaves only this helper, not the test that called it. It comes first so that a
  // short list is reported once as such.
  ASSERT_EQ(count, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i << ", number " << frames[i].chunkNumber);
    // The first frame has nothing before it to compare with, and its number is left open because a
    // client may join a stream that is already running.
    if (i > 0) {
      EXPECT_EQ(frames[i - 1].chunkNumber + 1, frames[i].chunkNumber);
    }
    EXPECT_EQ(kFrameSeparator, frames[i].word(0));
    // Odd numbers carry the first field and even ones the second, so a number out of step with the
    // picture data fails here even when the numbers themselves are in sequence.
    EXPECT_EQ(frames[i].chunkNumber % 2 == 1 ? kFrameFirstField : kFrameSecondField, frames[i].word(1));
  }
}

uint16_t freeUdpPort() {
  // Binding to port 0 lets the system choose an unused port, which getLocalPort then reads back.
  JUDPSocket probe(nullptr, "probe");
  probe.bind(0);
  return static_cast<uint16_t>(probe.getLocalPort());
}

class VideoServerTest : public ReceiverTest {};

TEST_F(VideoServerTest, ServesTwoClientsAtOnce) {
  VideoServer server(ServerOptions{});
  std::string error;
  StreamReceiver first(server.video().getPort(), ServerController::kProtocolUDP, error);
  ASSERT_EQ("", error);
  StreamReceiver second(server.video().getPort(), ServerController::kProtocolUDP, error);
  ASSERT_EQ("", error);
  EXPECT_EQ(2, server.video().subscriberCount());
  // The second client is read only after the first has its eight frames, so the wait must not
  // leave a gap in what the second one gets.
  const std::vector<ReceivedFrame> a = first.take(8);
  const std::vector<ReceivedFrame> b = second.take(8);
  expectConsecutiveFields(a, 8);
  expectConsecutiveFields(b, 8);
  // The requests are compared as a whole list, so an extra or repeated request fails as well as a
  // missing one.
  EXPECT_EQ((std::vector<std::string>{"addUDPClient", "addUDPClient"}), server.video().requests());
}

TEST_F(VideoServerTest, ServesItsMulticastGroupOnLoopbackToEveryMember) {
  ServerOptions options;
  options.group = "239.255.42.17";
  options.groupPort = freeUdpPort();
  VideoServer server(options);
  // A port of 0 tells that the server has no multicast group. That depends on the machine's
  // network, so the test is skipped and not failed.
  if (server.video().multicastPort() == 0) GTEST_SKIP() << "no IP multicast on the loopback interface here";
  EXPECT_EQ(options.groupPort, server.video().multicastPort());
  std::string error;
  // Multicast clients also connect to the server's own port; the protocol argument makes them ask
  // for the group.
  StreamReceiver first(server.video().getPort(), ServerController::kProtocolIPM, error);
  ASSERT_EQ("", error);
  StreamReceiver second(server.video().getPort(), ServerController::kProtocolIPM, error);
  ASSERT_EQ("", error);
  // Without this check a client served by unicast could pass the frame comparison below as well.
  EXPECT_TRUE(first.isMulticast());
  EXPECT_TRUE(second.isMulticast());
  const std::vector<ReceivedFrame> a = first.take(6);
  const std::vector<ReceivedFrame> b = second.take(6);
  expectConsecutiveFields(a, 6);
  expectConsecutiveFields(b, 6);
  EXPECT_EQ((std::vector<std::string>{"addIPMClient", "addIPMClient"}), server.video().requests());
  for (StreamReceiver* receiver : {&first, &second})
    receiver->getStream()->control("NetCam.timeout_ms=300", nullptr, 0);  // members end on their time-out
}

// Frames are numbered from 1, so number n has to carry script entry (n - 1) % 5: numbers 1, 6 and
// 11 all bring entry 0. Any twelve numbers in a row pass the end of the five-frame script at least
// twice.
TEST_F(VideoServerTest, ServesTheFramesOfARecordingInALoop) {
  asftest::ScratchDir scratch;
  const std::string path = scratch.file("loop.asf");
  const std::vector<asftest::Frame> script = asftest::script(5, 0);
  asftest::record(path, script);
  ServerOptions options;
  options.file = path;
  options.rate = 100;
  VideoServer server(options);
  std::string error;
  StreamReceiver receiver(server.video().getPort(), ServerController::kProtocolUDP, error);
  ASSERT_EQ("", error);
  std::unique_ptr<StreamInfo, decltype(&std::free)> info(receiver.getStream()->getStreamInfo(), &std::free);
  ASSERT_NE(nullptr, info);
  // The server's own test picture is 720 wide, so 352 can only come from the file.
  EXPECT_EQ(352, info->video.bmi.biWidth) << "the recording's own descriptor";
  const std::vector<ReceivedFrame> frames = receiver.take(12);
  ASSERT_EQ(12u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << frames[i].chunkNumber);
    if (i > 0) {
      EXPECT_EQ(frames[i - 1].chunkNumber + 1, frames[i].chunkNumber);
    }
    const size_t index = (frames[i].chunkNumber - 1) % script.size();
    EXPECT_EQ(asftest::payloadOf(script[index], index), frames[i].payload);
  }
}

// A recording of the server's own stream, made as the display control's recorder makes one:
// the descriptor the live server answers, written by the writer its extension names.
std::vector<std::vector<uint8_t>> recordOwnStream(const std::string& path, int frames) {
  // Declared outside the block below because the descriptor is still needed once the live server
  // and its receiver are gone.
  std::unique_ptr<StreamInfo, decltype(&std::free)> info(nullptr, &std::free);
  {
    VideoServer live(ServerOptions{});
    std::string error;
    StreamReceiver receiver(live.video().getPort(), ServerController::kProtocolUDP, error);
    // ASSERT works only in functions that return void, so a refusal is recorded here and the null
    // check after it keeps the code from using a stream that is not there.
    EXPECT_EQ("", error);
    if (receiver.getStream() != nullptr) info.reset(receiver.getStream()->getStreamInfo());
  }
  std::vector<std::vector<uint8_t>> payloads;
  // The empty list makes the caller's check for 300 payloads fail, which ends its test.
  if (info == nullptr) return payloads;
  std::unique_ptr<FileOutput> writer(
      FileOutput::create(new JFileSocket(path.c_str(), 2, false), path.c_str(), "recording"));
  writer->openVideo(&info->video, nullptr, nullptr);
  for (int i = 0; i < frames; ++i) {
    // Payload lengths go from 17000 to 17000 + 12 * 97 = 18164 bytes and start over every 13
    // frames, so neighbouring frames differ in length as well as in content.
    std::vector<uint8_t> chunk(FrameHeader::kSize + 17000 + static_cast<size_t>(i % 13) * 97);
    auto* head = reinterpret_cast<FrameHeader*>(chunk.data());
    const uint32_t size = static_cast<uint32_t>(chunk.size() - FrameHeader::kSize);
    head->setLength(size);
    // The number field of the header holds the field type here, not a count. The count that the
    // clients see later is given by the server while it plays the file.
    head->setNumber(i % 2 == 0 ? kFrameFirstField : kFrameSecondField);
    // The same moment as the time passed to writeChunk, in a unit a thousand times finer: frame 3
    // has 60000 here and 60 there.
    head->timestamp = static_cast<uint64_t>(i) * 20000;
    // The bytes repeat after 256 frames, but 256 % 13 is 9, so frames i and i + 256 still differ
    // in length. All 300 payloads are therefore distinct, and a frame served out of place cannot
    // pass for another.
    for (uint32_t b = 0; b < size; ++b) head->payload()[b] = static_cast<uint8_t>(i * 7 + b * 13);
    const uint32_t words = size / 4;  // a coded frame's size word, which the AVI writer rewrites
    // The third word of the payload gets its length in words, rounded down: 17097 bytes give 4274.
    // With the value already in place, the payload should read back unchanged from either kind of
    // file.
    std::memcpy(head->payload() + 8, &words, 4);
    writer->writeChunk(1, head, static_cast<uint32_t>(i) * 20, 20, true);
    // Copied after the write, so anything the writer changes in this buffer is part of the
    // expected bytes.
    payloads.emplace_back(head->payload(), head->payload() + size);
  }
  // The writer is destroyed on return, before the caller opens the file to serve it.
  return payloads;
}

TEST_F(VideoServerTest, ServesARecordingOfItsOwnStreamInALoopAndAnswersItsClients) {
  for (const char* name : {"live.asf", "live.avi"}) {
    SCOPED_TRACE(name);
    asftest::ScratchDir scratch;
    const std::string path = scratch.file(name);
    const std::vector<std::vector<uint8_t>> payloads = recordOwnStream(path, 300);
    // Must hold before the loop below, which divides by the number of payloads.
    ASSERT_EQ(300u, payloads.size());
    ServerOptions options;
    options.file = path;
    options.rate = 250;
    VideoServer server(options);
    std::string error;
    StreamReceiver receiver(server.video().getPort(), ServerController::kProtocolUDP, error);
    ASSERT_EQ("", error);
    std::unique_ptr<StreamInfo, decltype(&std::free)> info(receiver.getStream()->getStreamInfo(), &std::free);
    ASSERT_NE(nullptr, info);
    // 720 by 576 is the size of the server's default standard, the one the live server ran with
    // when its descriptor was taken.
    EXPECT_EQ(720, info->video.bmi.biWidth);
    EXPECT_EQ(576, info->video.bmi.biHeight);
    // Past the end of the file and on into its second pass; a datagram lost on a loaded machine
    // may cost a frame, so the numbers only have to rise.
    const std::vector<ReceivedFrame> frames = receiver.take(340);
    ASSERT_EQ(340u, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << frames[i].chunkNumber);
      if (i > 0) {
        EXPECT_LT(frames[i - 1].chunkNumber, frames[i].chunkNumber);
      }
      // The payload is looked up by the frame's own number and not by its place in the list, so a
      // lost frame does not shift the ones after it. Number 301 is payload 0 again.
      EXPECT_EQ(payloads[(frames[i].chunkNumber - 1) % payloads.size()], frames[i].payload);
    }
    EXPECT_GT(frames.back().chunkNumber, payloads.size());
    // A client that comes while the loop runs is answered too.
    StreamReceiver late(server.video().getPort(), ServerController::kProtocolUDP, error);
    ASSERT_EQ("", error);
    EXPECT_EQ(4u, late.take(4).size());
    // Reading the stream's descriptor leaves no entry; only the two subscriptions are listed.
    EXPECT_EQ((std::vector<std::string>{"addUDPClient", "addUDPClient"}), server.video().requests());
  }
}

// All frames in the file are the same, so the payloads cannot show a position. What they show is
// that the file is cut at the right frame borders, also where the third frame is followed by the
// first again.
TEST_F(VideoServerTest, ServesTheFramesOfAnMp3FileInALoopAsItsAudioPart) {
  asftest::ScratchDir scratch;
  const std::string path = scratch.file("sound.mp3");
  const JMP3SilentFrame& silence = *JMP3::silentFrame(128000);
  std::vector<uint8_t> file;
  for (int n = 0; n < 3; ++n) file.insert(file.end(), silence.frame, silence.frame + silence.length);
  asftest::writeBytes(path, file);
  ServerOptions options;
  options.audio = path;
  // Held outside the lambda so that the server outlives it, while an exception from the
  // constructor still ends up as text in the failure message.
  std::unique_ptr<VideoServer> made;
  ASSERT_EQ("", thrownText([&] { made = std::make_unique<VideoServer>(options); }));
  VideoServer& server = *made;
  ASSERT_NE(nullptr, server.audio());
  EXPECT_EQ("listening 127.0.0.1 " + std::to_string(server.video().getPort()) + "\naudio 127.0.0.1 " +
                std::to_string(server.audio()->getPort()) + "\n",
            server.startLines());
  std::string error;
  StreamReceiver receiver(server.audio()->getPort(), ServerController::kProtocolUDP, error);
  ASSERT_EQ("", error);
  // The type of the stream shows that the client took the port for an audio source and not for a
  // video one.
  ASSERT_NE(nullptr, dynamic_cast<NetMike2*>(receiver.getStream()));
  const std::vector<ReceivedFrame> frames = receiver.take(7);
  ASSERT_EQ(7u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << frames[i].chunkNumber);
    if (i > 0) {
      EXPECT_EQ(frames[i - 1].chunkNumber + 1, frames[i].chunkNumber);
    }
    EXPECT_EQ(std::vector<uint8_t>(silence.frame, silence.frame + silence.length), frames[i].payload);
  }
}

// The first file has the right extension but contents that are no recording; the second is a
// proper recording with audio only. Each has to fail in the constructor, and thrownText gives ""
// when nothing is thrown, so a server that starts fails the comparison.
TEST_F(VideoServerTest, RefusesARecordingItCannotServe) {
  asftest::ScratchDir scratch;
  const std::string text = scratch.file("notes.asf");
  asftest::writeBytes(text, std::vector<uint8_t>(64, 'x'));
  const std::string audioOnly = scratch.file("audio.asf");
  asftest::record(audioOnly, asftest::script(0, 4));
  const struct {
    std::string file;
    const char* text;
  } cases[] = {{text, "not a recording of a known kind"}, {audioOnly, "no frame to serve"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ServerOptions options;
    options.file = c.file;
    EXPECT_EQ(c.file + ": " + c.text, thrownText([&] { VideoServer server(options); }));
  }
}

}  // namespace
