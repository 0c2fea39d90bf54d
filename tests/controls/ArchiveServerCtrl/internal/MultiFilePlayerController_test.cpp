/*
 * Checks the player controller from both ends of its connection: each test calls the controller
 * and then compares the text lines that reached a fake archive server. The fixture connects one
 * controller to one server per test. Duration queries wait for an answer, while playback commands
 * are only posted, so a test must wait for their lines before reading them. The last test runs
 * without a fixture server and shows what a caller gets when nothing listens.
 */
#include "controls/ArchiveServerCtrl/internal/MultiFilePlayerController.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/FakeArchivePeers.h"

namespace {

class MultiFilePlayerControllerTest : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    server = std::make_unique<FakeArchiveServer>();
    player = std::make_unique<MultiFilePlayerController>("127.0.0.1", server->port(), -1, true, true, true);
    ASSERT_TRUE(player->isConnected());
  }
  void TearDown() override {
    // The player goes first, so that it is destroyed while the server it talks to still exists.
    player.reset();
    server.reset();
    SocketTest::TearDown();
  }

  std::unique_ptr<FakeArchiveServer> server;
  std::unique_ptr<MultiFilePlayerController> player;
};

using MultiFilePlayerControllerDownTest = SocketTest;

}  // namespace

TEST_F(MultiFilePlayerControllerTest, BufferDurationIsAskedOncePerStreamAndAgainAfterAFailure) {
  uint32_t numerator = 9, denominator = 9;
  player->getBufferDurationMs(0, &numerator, &denominator);
  player->getBufferDurationMs(0, &numerator, &denominator);
  EXPECT_EQ(40u, numerator);
  EXPECT_EQ(1u, denominator);
  EXPECT_EQ(1u, server->linesOf("getBufferDurationMs").size());

  // Stream 1 has not been asked for yet, so this failure cannot be hidden by the answer kept for
  // stream 0.
  server->answerWith("getBufferDurationMs", "FAILED no such stream");
  player->getBufferDurationMs(1, &numerator, &denominator);
  EXPECT_EQ(0u, numerator);
  EXPECT_EQ(0u, denominator);
  server->answerWith("getBufferDurationMs", "OK iDenominator=25, iNumerator=1000");
  player->getBufferDurationMs(1, &numerator, &denominator);
  EXPECT_EQ(1000u, numerator);
  EXPECT_EQ(25u, denominator);
  // Three lines for four calls: the second query of stream 0 was answered without the server, but
  // the failed one of stream 1 was not kept and went out again.
  EXPECT_EQ((std::vector<std::string>{"getBufferDurationMs(streamNumber=0)", "getBufferDurationMs(streamNumber=1)",
                                      "getBufferDurationMs(streamNumber=1)"}),
            server->linesOf("getBufferDurationMs"));
}

TEST_F(MultiFilePlayerControllerTest, CommandsArePostedWithTheDenominatorAsAnUnsigned64BitValue) {
  // 4000000000 is above 2147483647, so a denominator passed through a signed 32-bit value would
  // show up as a negative number.
  player->play2(JTime(5), JTime(6), true, -3, 4000000000u, 0);
  player->play(false, 2, 1, 1);
  player->step(0);
  player->pause2(JTime(7), 0);
  player->pause();
  player->seekToTimeStamp(JTime(8), JTime(0), false, 1, 3000000000u, 0);
  // The commands return before the server has read them, so comparing the lines at once would be a
  // race.
  ASSERT_TRUE(server->peer.waitForLines(6));
  EXPECT_EQ((std::vector<std::string>{
                "play2(timeStampNtp=5, timePlayStart=6, bTimeMode=true, iRateNumerator=-3, "
                "iRateDenominator=4000000000, streamNumber=0)",
                "play(bTimeMode=false, iRateNumerator=2, iRateDenominator=1, streamNumber=1)",
                "step(streamNumber=0)",
                "pause2(timeStampNtp=7, streamNumber=0)",
                "pause(streamNumber=0)",
                "seekToTimeStamp(timeThen=8, timePlayStart=0, bTimeMode=false, iRateNumerator=1, "
                "iRateDenominator=3000000000, streamNumber=0)",
            }),
            server->peer.lines());
}

TEST_F(MultiFilePlayerControllerDownTest, WithoutAServerCommandsAreLostAndTheDurationIsZero) {
  uint16_t closedPort = 0;
  {
    // The peer is created only to obtain a port number; once it is destroyed at the end of the
    // block, nobody listens there.
    LinePeer gone;
    closedPort = gone.port();
  }
  MultiFilePlayerController player("127.0.0.1", closedPort, -1, true, true, false);
  EXPECT_FALSE(player.isConnected());
  // Starting from 9 shows that the failed query writes zeros and does not just leave the outputs
  // alone.
  uint32_t numerator = 9, denominator = 9;
  player.getBufferDurationMs(0, &numerator, &denominator);
  EXPECT_EQ(0u, numerator);
  EXPECT_EQ(0u, denominator);
  player.play(false, 1, 1, 0);
  player.pause();
}
