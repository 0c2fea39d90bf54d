// Tests of the board parameters and the board text control shared by the drivers.
#include "kvapi/kvstream/boards/BoardParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/BoardParameterControl.h"
#include "tests/kvapi/kvstream/boards/KorvaneChannelFake.h"

namespace {

// A text control that records the commands and answers with a scripted result and reply.
class RecordingControl : public virtual VideoCtl {
 public:
  // Records the command before answering, so failed calls are logged too. strncpy fills the rest
  // with zeros up to replyLength - 1, which terminates the short answers used here.
  int32_t control(const char* command, char* reply, int32_t replyLength) override {
    commands.push_back(command);
    EXPECT_EQ(256, replyLength);
    std::strncpy(reply, answer.c_str(), static_cast<size_t>(replyLength) - 1);
    return result;
  }
  std::vector<std::string> commands;
  std::string answer = "-12";
  int32_t result = 0;
};

// Each access becomes one text command made of board name, chip name and parameter name, closed by
// "?" for a read or "=value" for a write. The recorded list therefore proves both the wording and
// the order of the calls.
TEST(BoardParameter, ReadsAndSetsThroughTheOwnersTextControlByName) {
  RecordingControl control;
  BoardParameterSet set(&control, "Korvane2", 1, "MAS3587");
  ASSERT_TRUE(set.add(new RangeBoardParameter(&set, "Bass", "dB", -20, 20, 3)));
  ASSERT_TRUE(set.add(new BinaryBoardParameter(&set, "Mute", "", true)));
  BoardParameter* bass = set.find("Bass");
  ASSERT_NE(nullptr, bass);

  int32_t value = 99;
  EXPECT_EQ(0, bass->get(&value));
  EXPECT_EQ(-12, value);
  EXPECT_EQ(0, bass->set(-5));
  // apply sends the default given at construction, 3, and not the -5 set just before; the binary
  // parameter sends its true as 1.
  EXPECT_EQ(0, bass->apply());
  EXPECT_EQ(0, set.find("Mute")->apply());
  EXPECT_EQ((std::vector<std::string>{"Korvane2.MAS3587.Bass?", "Korvane2.MAS3587.Bass=-5", "Korvane2.MAS3587.Bass=3",
                                      "Korvane2.MAS3587.Mute=1"}),
            control.commands);

  // The fake still fills in "-12" here, so the untouched 99 shows that the result is checked
  // before the reply is used.
  control.result = -3;
  value = 99;
  EXPECT_EQ(-3, bass->get(&value));
  EXPECT_EQ(99, value) << "a failed read leaves the value alone";
  EXPECT_EQ(-3, bass->set(1));
}

TEST(BoardParameter, SetKeepsTheFirstOfEachNameAndListsInNameOrder) {
  RecordingControl control;
  BoardParameterSet set(&control, "Korvane2", 0, "ADV7177");
  EXPECT_TRUE(set.add(new RangeBoardParameter(&set, "Hue", "", 0, 255, 128)));
  EXPECT_TRUE(set.add(new RangeBoardParameter(&set, "Contrast", "", 0, 255, 64)));
  // The refused duplicate has default 1, so reading 128 afterwards proves that the first entry
  // stayed.
  EXPECT_FALSE(set.add(new RangeBoardParameter(&set, "Hue", "", 0, 1, 1)));
  EXPECT_EQ(128, dynamic_cast<RangeBoardParameter*>(set.find("Hue"))->getDefault());
  EXPECT_EQ(nullptr, set.find("Volume"));
  // The old entry must vanish: list replaces the vector's contents and does not append.
  std::vector<std::string> names{"left over"};
  set.list(&names);
  EXPECT_EQ((std::vector<std::string>{"Contrast", "Hue"}), names);
}

// Sends text commands through a fake channel whose chipValues are matched to chips by index. The
// third chip has no values, which gives the empty list its case.
class BoardTextControlTest : public testing::Test {
 protected:
  void SetUp() override {
    channel.chips = {"ADV7177", "MAS3587", "EMPTY"};
    channel.chipValues[0] = {{"Hue", 7}};
    channel.chipValues[1] = {{"Volume", 40}, {"Bass", -3}};
    channel.source = 2;
  }
  int32_t send(const char* command, int32_t replyLength = 256) {
    // The filler makes a missing answer or terminator show up in the string comparisons, while the
    // last byte keeps those comparisons inside the buffer.
    std::memset(reply, 'x', sizeof reply);
    reply[sizeof reply - 1] = '\0';
    return channel.control(command, reply, replyLength);
  }
  FakeChannel channel;
  char reply[300];
};

// Chips are listed in the channel's own order, but a chip's parameters by name: Bass comes before
// Volume although Volume was added first.
TEST_F(BoardTextControlTest, ReadsAnswerTheirValues) {
  const struct {
    const char* command;
    int32_t result;
    const char* reply;
  } cases[] = {
      {"Korvane2.source?", 0, "2"},
      {"Korvane2.format?", 0, "4614"},
      {"Korvane2.enum?", 0, "ADV7177,MAS3587,EMPTY"},
      {"Korvane2.MAS3587.enum?", 0, "Bass,Volume"},
      {"Korvane2.EMPTY.enum?", 0, ""},
      {"Korvane2.MAS3587.Volume?", 0, "40"},
      {"Korvane2.MAS3587.Bass?", 0, "-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.result, send(c.command));
    EXPECT_STREQ(c.reply, reply);
  }
}

// A well-formed command that can't be carried out gives -3, including a partial chip name such as
// "MAS" and a value that is no number. One with neither "?" nor "=" gives -5.
TEST_F(BoardTextControlTest, FailuresAnswerMinus3AndBadSyntaxMinus5) {
  const struct {
    const char* command;
    int32_t result;
  } cases[] = {
      {"Korvane2.enum=1", -3},         {"Korvane2.MAS.Volume?", -3}, {"Korvane2.MAS3587.Missing?", -3},
      {"Korvane2.MAS3587.enum=2", -3}, {"Korvane2.nothing?", -3},    {"Korvane2.MAS3587", -5},
      {"Korvane2.source", -5},         {"Stellane.source?", -3},     {"Korvane2.source=abc", -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.result, send(c.command));
  }
  channel.refuseWrites = true;
  EXPECT_EQ(-3, send("Korvane2.MAS3587.Volume=10"));
}

TEST_F(BoardTextControlTest, SetsReachTheChannelAndTheChip) {
  EXPECT_EQ(0, send("Korvane2.format=4614"));
  // The decimal 4614 is 0x1206, and one set writes it to both codes.
  EXPECT_EQ(0x1206u, channel.first);
  EXPECT_EQ(0x1206u, channel.second);
  // Makes the two codes differ, so that the read below shows which one it answers from.
  channel.first = 1;
  EXPECT_EQ(0, send("Korvane2.format?"));
  EXPECT_STREQ("4614", reply) << "the second code is answered";
  EXPECT_EQ(1u, channel.first) << "reading changes nothing";
  EXPECT_EQ(0, send("Korvane2.source=3"));
  EXPECT_EQ(3, channel.source);
  EXPECT_EQ(0, send("Korvane2.MAS3587.Bass=-5"));
  EXPECT_EQ(-5, channel.chipValues[1]["Bass"]);
}

// The reply length includes the terminator: 10 leaves room for nine characters, "ADV7177,M", and 8
// fits the first name exactly. The cut ignores item borders, so 9 leaves a trailing comma.
TEST_F(BoardTextControlTest, ALongListIsCutAtTheReplysEnd) {
  EXPECT_EQ(0, send("Korvane2.enum?", 10));
  EXPECT_STREQ("ADV7177,M", reply);
  EXPECT_EQ(0, send("Korvane2.enum?", 8));
  EXPECT_STREQ("ADV7177", reply);
  EXPECT_EQ(0, send("Korvane2.enum?", 9));
  EXPECT_STREQ("ADV7177,", reply);
}

// With a null third argument the enum commands fail even though the fake channel does have a chip.
TEST(BoardTextControl, FirstGenerationAnswersOnlySourceAndFormat) {
  FakeChannel channel;
  channel.chips = {"ADV7177"};
  char reply[64] = {};
  EXPECT_EQ(0, boardTextControl(channel, "Korvane", nullptr, "Korvane.format?", reply, sizeof reply));
  EXPECT_STREQ("4614", reply);
  EXPECT_EQ(-3, boardTextControl(channel, "Korvane", nullptr, "Korvane.enum?", reply, sizeof reply));
  EXPECT_EQ(-3, boardTextControl(channel, "Korvane", nullptr, "Korvane.ADV7177.enum?", reply, sizeof reply));
}

}  // namespace
