// The live audio medium: sound-card inputs through the simulated mixer, board inputs through
// text commands to the shared source's channel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kvapi/kvutils/jmixer/JMixer.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "platform/winmm/mixer_test_hooks.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"
#include "tests/support/ThrownText.h"

namespace {

using kvsec_provider::AudioLive;

// A board channel's text control: records the commands and answers from a table.
class BoardControlFake : public SharedMike {
 public:
  BoardControlFake() : SharedMike(MikeDesc(), 0, "board fake") {}
  std::string control(const char* command) override {
    // Recorded before the lookup, so a test sees every command in order, including those with no
    // answer in the table, which get an empty text.
    commands.emplace_back(command);
    const auto answer = answers.find(command);
    return answer == answers.end() ? "" : answer->second;
  }
  // Hands out the fixed id 1 and starts nothing; removeClient sets the id back to -1.
  void addClient(int32_t& id, LinkNotifier*, uint32_t, bool, bool) override { id = 1; }
  int32_t removeClient(int32_t& id) override {
    id = -1;
    return 0;
  }

  std::vector<std::string> commands;
  std::map<std::string, std::string> answers;
};

// A live medium that holds `board` as its open shared source.
class BoardMedium : public AudioLive {
 public:
  BoardMedium(int32_t connector, BoardControlFake& board) : AudioLive(1, connector, false, false, 128000) {
    // Setting the source directly makes the medium count as open without a call to open().
    source = &board;
  }
  // The board belongs to the test, not to the medium. Clearing the pointer here means the base
  // destructor finds no source to release.
  ~BoardMedium() override { source = nullptr; }
};

// The simulated mixer devices are shared by all tests in the process, so they are reset on both
// sides of each test; one test below replaces them with an empty list.
class AudioLiveTest : public testing::Test {
 protected:
  void SetUp() override { kvtest::resetMixerDevices(); }
  void TearDown() override { kvtest::resetMixerDevices(); }

  static JParams params(std::initializer_list<std::pair<const char*, int64_t>> values) {
    JParams in;
    for (const auto& [name, value] : values) in.setInt64(name, value);
    return in;
  }
  // A missing name fails the check under that name and returns 0, so the remaining statistics are
  // still compared.
  static int64_t stat(JParams& out, const char* name) {
    int64_t value = 0;
    EXPECT_TRUE(out.getInt64(name, value, true)) << name;
    return value;
  }
};

TEST_F(AudioLiveTest, SoundCardInputFollowsTheMixerAndIgnoresBoardParameters) {
  AudioLive medium(0, 0, false, false, 8000, 16, 1, 1024);
  {
    JMixer mixer(0);
    mixer.setVolume(8, 40, 0);
  }
  JParams in;
  in.setString("InputConnector", "WAVEIN_MICIN");
  medium.setParams(in);
  MikeDesc desc;
  medium.getDesc(desc);
  EXPECT_EQ(1, desc.getConnector());
  EXPECT_EQ(40, desc.getInputVolume());

  // Gain and volume belong to the board: a sound-card medium leaves them alone, and never asks
  // a shared source (it holds none).
  medium.setParams(params({{"InputVolume", 150}, {"PreAmplificationGain", 7}, {"Volume", -20}}));
  JParams out;
  medium.getStat(out);
  // The requested 150 is cut to 100. The bandwidth is in thousands of bits per second: 8000
  // samples * 16 bits * 1 channel = 128000, so 128.
  EXPECT_EQ(100, stat(out, "InputVolume"));
  EXPECT_EQ(128, stat(out, "Bandwidth"));
  medium.getDesc(desc);
  EXPECT_EQ(100, desc.getInputVolume());
  EXPECT_EQ(0, desc.getPreAmpGain());
}

TEST_F(AudioLiveTest, BoardGainAndVolumeCommandsByConnector) {
  struct Case {
    int32_t connector;
    std::vector<std::pair<const char*, int64_t>> values;
    std::vector<std::string> commands;
    int32_t storedGain;
  };
  // A gain of 7 or 15 is stored and -1 or 16 is ignored. Connector 2 sends one command for each
  // side, connector 3 a single one, and connector 4 stores the gain without sending anything. For
  // the volume, -115 and 12 are sent while -116 and 13 are dropped, which fixes both ends of the
  // range.
  const std::vector<Case> cases = {
      {2,
       {{"PreAmplificationGain", 7}},
       {"Korvane2.MAS3587.Left Amplifier Gain=7", "Korvane2.MAS3587.Right Amplifier Gain=7"},
       7},
      {3, {{"PreAmplificationGain", 15}}, {"Korvane2.MAS3587.Micro Amplifier Gain=15"}, 15},
      {4, {{"PreAmplificationGain", 7}}, {}, 7},
      {3, {{"PreAmplificationGain", 16}}, {}, 0},
      {3, {{"PreAmplificationGain", -1}}, {}, 0},
      {4, {{"Volume", 13}}, {}, 0},
      {4, {{"Volume", -116}}, {}, 0},
      {4, {{"Volume", -115}}, {"Korvane2.MAS3587.Volume=-115"}, 0},
      {2, {{"Volume", 12}}, {"Korvane2.MAS3587.Volume=12"}, 0},
  };
  for (const Case& c : cases) {
    // A new board and medium for each case, so the recorded commands and the stored gain come from
    // this case alone.
    BoardControlFake board;
    BoardMedium medium(c.connector, board);
    JParams in;
    for (const auto& [name, value] : c.values) in.setInt64(name, value);
    // A value out of range is not an error: setParams still returns 0, and only the missing
    // command and the unchanged gain show that it was ignored.
    EXPECT_EQ(0, medium.setParams(in));
    EXPECT_EQ(board.commands, c.commands) << "connector " << c.connector;
    MikeDesc desc;
    medium.getDesc(desc);
    EXPECT_EQ(c.storedGain, desc.getPreAmpGain()) << "connector " << c.connector;
  }
}

TEST_F(AudioLiveTest, BoardStatisticsReadVolumeAndQuasiPeaks) {
  struct Case {
    const char* peaks;
    int64_t left;
    int64_t right;
  };
  // In hexadecimal the last two answers are 7FFF7FFF and 40003FFF, one 16-bit half for each side.
  // A half of 7FFF is full scale and gives 0; 4000 and 3FFF are about half of that, and 20 *
  // log10(0.5) = -6.02 gives -6. Zero has no logarithm and reads as the floor of -90. Both sides
  // are equal in each case, so a swap of left and right would not show here.
  for (const Case& c : {Case{"0", -90, -90}, Case{"2147450879", 0, 0}, Case{"1073758207", -6, -6}}) {
    BoardControlFake board;
    board.answers["Korvane2.MAS3587.Volume?"] = "-12";
    board.answers["Korvane2.MAS3587.Input Quasi-Peak Left-Right?"] = c.peaks;
    BoardMedium medium(3, board);
    JParams out;
    medium.getStat(out);
    EXPECT_EQ(128, stat(out, "Bandwidth"));
    EXPECT_EQ(-12, stat(out, "Volume"));
    EXPECT_EQ(0, stat(out, "PreAmplificationGain"));
    EXPECT_EQ(c.left, stat(out, "QuasiPeakLeft")) << c.peaks;
    EXPECT_EQ(c.right, stat(out, "QuasiPeakRight")) << c.peaks;
  }
}

TEST_F(AudioLiveTest, ClosedBoardMediumRefusesCommandsAndAMissingMixerOpensNothing) {
  // Built without a shared source, so it is not open. The gain of 5 is within range and would need
  // a command, which is why setParams throws here instead of ignoring it.
  AudioLive board(1, 3, false, false, 128000);
  EXPECT_NE(thrownText([&] {
              board.setParams(params({{"PreAmplificationGain", 5}}));
            }).find("medium is not open"),
            std::string::npos);
  JParams out;
  EXPECT_NE(thrownText([&] { board.getStat(out); }).find("medium is not open"), std::string::npos);

  // With no mixer device left, open must throw, leave the medium closed and leave no shared source
  // registered.
  kvtest::setMixerDevices({});
  AudioLive soundCard(0, 0, false, false, 8000, 16, 1, 1024);
  EXPECT_NE(thrownText([&] { soundCard.open(nullptr, 0, false, false); }), "");
  EXPECT_FALSE(soundCard.isOpen());
  EXPECT_EQ(0u, SharedMike::registeredCount());
}

}  // namespace
