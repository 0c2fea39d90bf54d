// LiveVideoControlTest.h - a display control showing live network video: the fake video server
// sends real PAL fields over loopback UDP, and the control connects to it and starts the display.
//
//   TEST_F(LiveVideoControlTest, Example) {
//     ASSERT_NO_FATAL_FAILURE(startLiveVideo());
//     EXPECT_TRUE(showsPicture(window()));
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "platform/gdi/test_hooks.h"
#include "tests/kvactivexctrl/pictor/PictorControlTest.h"
#include "tests/peers/FakeVideoServer.h"
#include "tests/support/FrameFixture.h"

class LiveVideoControlTest : public PictorControlTest {
 protected:
  void SetUp() override {
    initWinsock();  // the server's sockets
    PictorControlTest::SetUp();
  }
  void TearDown() override {
    PictorControlTest::TearDown();
    server.reset();
    cleanupWinsock();
  }

  // Starts the fake server: PAL fields of noise (720 x 288) at 25 frames per second.
  void serveVideo() {
    std::unique_ptr<StreamInfo, decltype(&std::free)> info(
        StreamInfo::fromVideoInfo(720, 288, kVideoFormatPalBghi, 5000, 0), &std::free);
    FakeVideoServer::Options options;
    options.periodMs = 40;
    const std::vector<uint32_t> words = packRandomFrame(720, 288, 11, kFrameFirstField);
    field.assign(reinterpret_cast<const uint8_t*>(words.data()),
                 reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    options.payload = [this](uint32_t) { return field; };
    server = std::make_unique<FakeVideoServer>(info.get(), options);
  }
  // The server's address as a source address.
  std::u16string address() const {
    const std::string port = std::to_string(server->getPort());
    return u"udp://127.0.0.1:" + std::u16string(port.begin(), port.end());
  }

  // serveVideo, then activates the control in run mode, adds a network video source, activates
  // and starts it; sourceId names it.
  void startLiveVideo(RECT position = {0, 0, 360, 288}) {
    serveVideo();
    activate(true, position);
    dual->put_DecoderMode(0);
    dual->LoadWinSock2();
    sourceId = addSource(address());
    ASSERT_NE(-1, sourceId);
    LONG error = -7;
    dual->SetActiveSourceId(sourceId, &error);
    ASSERT_EQ(0, error);
    dual->Start(2, &error);  // connects the video part and starts the display
    ASSERT_EQ(0, error);
  }

  SHORT running() {
    SHORT value = -7;
    dual->get_Running(&value);
    return value;
  }
  // Whether `hwnd` shows decoded noise (many colours) within `boundMs`, messages dispatched.
  bool showsPicture(HWND hwnd, DWORD boundMs = 5000) {
    return pumpUntil(
        [&] {
          const std::vector<uint32_t> shown = kvtest::windowPixels(hwnd, nullptr, nullptr);
          return std::set<uint32_t>(shown.begin(), shown.end()).size() > 100;
        },
        boundMs);
  }

  LONG sourceId = -1;
  std::vector<uint8_t> field;
  std::unique_ptr<FakeVideoServer> server;
};
