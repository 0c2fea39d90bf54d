// FakeBoardChannel.h - a board channel that records what is asked of it, for the tests of the board
// output list and the board sources; installed in the channel registry in place of the drivers.
//
// BoardFixture gives each test its own registry directory and Windows directory (with the OSD
// font as "arial.ttf" when the system has DejaVu Sans), detects `count` boards of `kind` and makes
// the registry build FakeBoardChannel objects, which it keeps by number for inspection.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/boards/detection_keys.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/ScopedEnv.h"

// Stands in for a capture board in tests: commands such as setQuality or startVideoReplay append a
// line of text to calls and reach no hardware, while the getters answer from public fields or with
// fixed values. BoardFixture installs a factory that builds a fake for a requested channel number
// and keeps the raw pointer in channels. A test can thus run code against the registry and
// afterwards look at calls, formats or the OSD counters of the fake behind it.
class FakeBoardChannel : public KorvaneChannel {
 public:
  FakeBoardChannel(int32_t kind, int32_t number) : KorvaneChannel(nullptr, ""), kind(kind), number(number) {}
  ~FakeBoardChannel() override {
    // The base destructor runs after this body, so osd is cleared once deleted and no dangling
    // pointer is left for it.
    delete osd;
    osd = nullptr;
  }

  void setVideoFormat(uint32_t first, uint32_t second) override {
    // Both values are kept in formats, but only the first reaches the text, in decimal: a first
    // value of 0x1206 is recorded as "setVideoFormat 4614".
    formats = {first, second};
    calls.push_back("setVideoFormat " + std::to_string(first));
  }
  void getVideoFormat(uint32_t* first, uint32_t* second) override {
    *first = formats.first;
    *second = formats.second;
  }
  int32_t setQuality(int32_t value) override {
    calls.push_back("setQuality " + std::to_string(value));
    return 0;
  }
  void setBandwidth(int32_t target) override { calls.push_back("setBandwidth " + std::to_string(target)); }
  // Kind 2 is reported as 3 and other kinds unchanged, so the result can differ from the kind
  // field.
  int32_t getBoardKind() override { return kind == 2 ? 3 : kind; }
  int32_t getChannel() override { return number; }
  void setSource(int32_t value) override {
    input = value;
    calls.push_back("setSource " + std::to_string(value));
  }
  int32_t getSource() override { return input; }
  void setVideoMode(int32_t) override {}
  int32_t getVideoMode() override { return 0; }
  void setVideoFlag(bool flag) override { calls.push_back(std::string("setVideoFlag ") + (flag ? "1" : "0")); }
  bool getVideoFlag() override { return true; }
  void setVideoThreshold(int32_t) override {}
  void setAudioSource(int32_t) override {}
  int32_t getAudioSource() override { return 0; }
  void startVideoCapture(js_block, int32_t, int32_t, int32_t) override {
    // The throw comes before the push, so a refused start leaves no entry in calls. The error is
    // thrown as a pointer to a heap object, so a handler must catch the pointer and delete it.
    if (refuseCapture) throw new JTextError("capture refused");
    calls.push_back("startVideoCapture");
  }
  void startAudioCapture(js_block, uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void startAVCapture(js_block, js_block, uint16_t, uint16_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) override {}
  void stopVideoCapture(int32_t argument) override {
    calls.push_back("stopVideoCapture");
    // Unlike the other stop overrides, this one also runs the base class's version, after
    // recording the call.
    KorvaneChannel::stopVideoCapture(argument);
  }
  void stopAudioCapture(int32_t) override {}
  void stopAVCapture(int32_t) override {}
  void startVideoReplay(js_block, int32_t, int32_t level, int32_t, int32_t) override {
    calls.push_back("startVideoReplay " + std::to_string(level));
  }
  void startAudioReplay(js_block, int32_t, const WAVEFORMATEX* format) override {
    // A null format is recorded as tag 0 instead of being dereferenced.
    calls.push_back("startAudioReplay " + std::to_string(format ? format->wFormatTag : 0));
  }
  void startAVReplay(js_block, int32_t, js_block, int32_t, const WAVEFORMATEX*, int32_t, int32_t, int32_t) override {
    calls.push_back("startAVReplay");
  }
  void changeVideoReplay(js_block, int32_t, int32_t, int32_t, int32_t) override {
    calls.push_back("changeVideoReplay");
  }
  void changeAudioReplay(js_block, int32_t, const WAVEFORMATEX*) override { calls.push_back("changeAudioReplay"); }
  void changeAVReplay(js_block, int32_t, js_block, int32_t, const WAVEFORMATEX*, int32_t, int32_t, int32_t) override {
    calls.push_back("changeAVReplay");
  }
  void stopVideoReplay() override { calls.push_back("stopVideoReplay"); }
  void stopAudioReplay() override { calls.push_back("stopAudioReplay"); }
  void stopAVReplay() override { calls.push_back("stopAVReplay"); }
  int32_t getMaxTemporalLevel() override { return kind == 1 ? 1 : 5; }
  int32_t getBandwidth() override { return 0; }
  int32_t setBandwidths(const int32_t*, const int32_t*) override { return 0; }
  bool hasSync() override { return sync; }
  int32_t getStatsPeriod() override { return 50; }
  // Each call returns one more than the last, starting at 1; the four output arguments are left
  // unwritten.
  int64_t getStatistics(int32_t*, int32_t*, int32_t*, int32_t*) override { return ++frames; }
  void createOsd(int32_t, int32_t, int32_t, int32_t) override {
    // A repeated call frees the earlier pixmap first. The arguments are ignored, the pixmap being
    // built with 720 and 576 each time, and osdCreated counts calls rather than live pixmaps.
    delete osd;
    osd = new Kv2OsdPixmap(720, 576);
    ++osdCreated;
  }
  void deleteOsd() override {
    delete osd;
    osd = nullptr;
  }
  void setOsd() override { ++osdSent; }
  int32_t control(const char*, char*, int32_t) override { return -3; }

  // Compares whole entries, arguments included: after setQuality(5), "setQuality 5" is found and
  // "setQuality" is not.
  bool has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }

  int32_t kind;
  int32_t number;
  std::pair<uint32_t, uint32_t> formats{0x1206, 0x1206};
  int32_t input = 0;
  bool sync = true;
  bool refuseCapture = false;
  int64_t frames = 0;
  int osdCreated = 0;
  int osdSent = 0;
  std::vector<std::string> calls;
};

class BoardFixture : public testing::Test {
 protected:
  static constexpr const char* kFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  void SetUp() override {
    // The random suffix keeps test processes running side by side out of each other's directories.
    dir = std::filesystem::temp_directory_path() / ("pictor-board-" + std::to_string(std::random_device{}()));
    const std::filesystem::path fonts = dir / "root" / "C" / "WINNT" / "fonts";
    std::filesystem::create_directories(fonts);
    hasFont = std::filesystem::exists(kFontSource);
    if (hasFont) std::filesystem::copy_file(kFontSource, fonts / "arial.ttf");
    kvtest::resetRegistry((dir / "registry").string());
    root.emplace("KV_ROOT", (dir / "root").c_str());
    // The lambda captures this, so it must not stay installed beyond the fixture's life; TearDown
    // replaces it with an empty factory.
    kvtest::setBoardChannelFactory(
        [this](int32_t kind, int32_t number, uint32_t*, const std::string&, const std::string*) -> KorvaneChannel* {
          // Refusing before construction means that a refused number gets no new entry in
          // channels.
          if (refusedChannel == number) throw new JTextError("device missing");
          auto* made = new FakeBoardChannel(kind, number);
          channels[number] = made;
          return made;
        });
  }
  void TearDown() override {
    // Channels are released while the fake factory is still installed, and the directory is
    // removed last, after the registry and KV_ROOT have been reset.
    KorvaneChannel::releaseAll(true);
    kvtest::setBoardChannelFactory({});
    kvtest::resetDetectedBoardKind();
    root.reset();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
  }

  // A failed ASSERT_EQ returns from detect only, so the test is marked as failed but its body
  // carries on.
  void detect(int kind, uint32_t count) { ASSERT_EQ(0, kvboards::setBoardDetection(kind, count)); }

  std::filesystem::path dir;
  bool hasFont = false;
  std::optional<ScopedEnv> root;
  int32_t refusedChannel = -1;
  // Building the same number again overwrites its entry, and a pointer is valid only until the
  // registry releases that channel.
  std::map<int32_t, FakeBoardChannel*> channels;  // owned by the registry
};
