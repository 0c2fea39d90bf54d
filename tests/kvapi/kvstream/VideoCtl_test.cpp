// Tests of the text control: command parsing, the JStream queue parameter, and commands passed
// along a chain of classes to the one that owns them.
#include "kvapi/kvstream/VideoCtl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kvapi/kvstream/CamGateway.h"
#include "kvapi/kvstream/DoubleSucker.h"
#include "kvapi/kvstream/JStream.h"
#include "kvapi/kvstream/SoftCam.h"
#include "kvapi/kvstream/SoftSoundSucker.h"
#include "kvapi/kvstream/SoftSucker.h"

namespace {

// Each case runs the parser on a fresh buffer and checks the result, the name and the value. The
// long rows fix the size limit: name and value each need a terminating zero and share 256 bytes. A
// 100-character name with a 154-character value takes 100 + 1 + 154 + 1 = 256 and passes, while
// one more character is a syntax error.
TEST(VideoCtl, ParseSplitsGetsAndSets) {
  const std::string name255(255, 'n');
  const std::string name254(254, 'n');
  const struct {
    std::string command;
    int32_t result;
    std::string name;
    const char* value;  // null: a get
  } cases[] = {
      {"JStream.queue?", kVideoCtlHandled, "queue", nullptr},
      {"JStream.queue=8", kVideoCtlSet, "queue", "8"},
      {"JStream.=", kVideoCtlSet, "", ""},
      {"JStream.?", kVideoCtlHandled, "", nullptr},
      {"JStream.a=b=c?", kVideoCtlSet, "a", "b=c?"},
      {"JStream." + name255 + "?", kVideoCtlHandled, name255, nullptr},
      {"JStream." + name254 + "=", kVideoCtlSet, name254, ""},
      {"JStream." + name255 + "=", kVideoCtlSyntax, "", nullptr},
      {"JStream." + name254 + "=v", kVideoCtlSyntax, "", nullptr},
      {"JStream." + std::string(100, 'n') + "=" + std::string(154, 'v'), kVideoCtlSet, std::string(100, 'n'),
       nullptr},
      {"JStream." + std::string(100, 'n') + "=" + std::string(155, 'v'), kVideoCtlSyntax, "", nullptr},
      {"JStream." + std::string(256, 'n') + "?", kVideoCtlSyntax, "", nullptr},
      {"JStream.queue", kVideoCtlSyntax, "", nullptr},
      {"JStream.queue?x", kVideoCtlSyntax, "", nullptr},
      {"JStream queue?", kVideoCtlSyntax, "", nullptr},
      {"JStream", kVideoCtlSyntax, "", nullptr},
      {"JStreamX.queue?", kVideoCtlSyntax, "", nullptr},
      {"JStrea.queue?", kVideoCtlUnknown, "", nullptr},
      {"Camera.queue?", kVideoCtlUnknown, "", nullptr},
      {"", kVideoCtlUnknown, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 40) + " (" + std::to_string(c.command.size()) + " chars)");
    // The 16 spare bytes and the 0x7F fill reveal an overrun: the first byte after the work area
    // must still hold 0x7F. That value fits a signed char, so the comparison with an int holds
    // whether or not char is signed.
    char work[VideoCtl::kWorkSize + 16];
    std::memset(work, 0x7F, sizeof work);
    // Starts out non-null, so a get passes only if the parser itself sets the pointer to null.
    char* value = work;
    const int32_t result = VideoCtl::parse(c.command.c_str(), "JStream", work, &value);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(0x7F, work[VideoCtl::kWorkSize]) << "written past the work buffer";
    // Rows that expect an error stop here, so their empty name and null value are placeholders
    // that are not compared.
    if (result < 0) continue;
    EXPECT_EQ(c.name, work);
    if (result == kVideoCtlHandled) {
      EXPECT_EQ(nullptr, value);
    } else if (c.value != nullptr) {
      // The first '=' ends the name and the rest is value text: "a=b=c?" gives "a" and "b=c?", and
      // the final '?' does not turn it into a get.
      EXPECT_STREQ(c.value, value);
    } else {
      // A set row with a null value means the 154-character one. The table holds plain pointers,
      // and one taken from a temporary string would dangle, so the expected text is built here.
      EXPECT_EQ(std::string(154, 'v'), value);
    }
  }
}

// Sends a command and returns the reply text. The buffer is filled beforehand, so a caller can
// tell that nothing was written. A wrong result is recorded without ending the test.
std::string get(VideoCtl& object, const char* command, int32_t expected = kVideoCtlHandled) {
  char reply[64] = "untouched";
  EXPECT_EQ(expected, object.control(command, reply, sizeof reply)) << command;
  return reply;
}

int32_t chunksWithMemory(const JStream& stream) {
  int32_t count = 0;
  const js_buffer* buffer = stream.getBuffer();
  // A slot counts when the second word of its block is nonzero, so slots that exist without memory
  // are left out.
  for (int32_t slot = 0; slot < buffer->slotCount.load(); ++slot) count += buffer->slots[slot].block.word[1] != 0;
  return count;
}

TEST(VideoCtl, StreamQueueIsReadAndChanged) {
  JStream stream(256, 5, false, 1, true);
  EXPECT_EQ("5", get(stream, "JStream.queue?"));
  // Taken as a baseline, so the loop can demand that only the queue's share of the chunks changes:
  // with two others, a queue of 8 means 10 chunks and a queue of 2 means 4.
  const int32_t others = chunksWithMemory(stream) - 5;  // the extra chunk and the writer's
  const struct {
    const char* command;
    int32_t queue;
  } cases[] = {
      {"JStream.queue=8", 8},  {"JStream.queue=2", 2}, {"JStream.queue=x", 2},
      {"JStream.queue=", 2},   {"JStream.queue=4 chunks", 4},
  };
  // All rows act on the same stream, so their order matters. The value "x" and the empty value
  // keep the 2 set by the row before them, and "4 chunks" is read up to its leading number. The
  // set commands are expected to report success even where the value is not a number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    get(stream, c.command);
    EXPECT_EQ(std::to_string(c.queue), get(stream, "JStream.queue?"));
    EXPECT_EQ(c.queue + others, chunksWithMemory(stream));
  }
}

// A producer with a parameter of its own that passes other commands on, as network receivers do.
class TunedCam : public SoftCam {
 public:
  // The cast gives the null pointer a type and so settles which constructor is chosen.
  TunedCam() : SoftCam(static_cast<const uint32_t*>(nullptr), true) {}
  int32_t control(const char* command, char* reply, int32_t replyLength) override {
    char work[kWorkSize];
    char* value;
    const int32_t parsed = parse(command, "TunedCam", work, &value);
    // Only a command for another class goes to the base. A malformed command for this class, or an
    // unknown name in it, is answered here, so "TunedCam.queue?" fails although the base has a
    // queue parameter.
    if (parsed == kVideoCtlUnknown) return SoftCam::control(command, reply, replyLength);
    if (parsed < 0) return parsed;
    if (std::strcmp(work, "level") != 0) return kVideoCtlUnknown;
    // A null value marks a get. In a set, text that does not start with a number leaves the level
    // as it was, and the command still counts as handled.
    if (value == nullptr)
      std::snprintf(reply, size_t(replyLength), "%d", level);
    else
      std::sscanf(value, "%d", &level);
    return kVideoCtlHandled;
  }
  int32_t level = 0;
};

class NullGateway : public CamGateway {
 public:
  // Camera and JStreamGateway can be named here only because they are virtual bases. The most
  // derived class constructs them, so these arguments are the ones that count.
  NullGateway() : Camera(nullptr, "unnamed"), JStreamGateway(0), CamGateway(0) {}
  // Stops the pump while the object is still a NullGateway, so that a late call to convert finds
  // the override below and not the base's version.
  ~NullGateway() override { stopPump(); }
  // Reports both input and output as finished at once without touching either buffer.
  void convert(uint8_t*, uint8_t*, bool* inputDone, bool* outputDone) override { *inputDone = *outputDone = true; }
};

// An unknown result does not show which class gave it, but a malformed command does: only a class
// whose own name matches reports a syntax error. The "SoundSucker x?" row thus proves that
// DoubleSucker passes commands on beyond Sucker.
TEST(VideoCtl, CommandsTravelTheChainOfClasses) {
  TunedCam cam;
  SoftSucker softSucker;
  SoftSoundSucker softSoundSucker;
  DoubleSucker doubleSucker;
  FrameProvider provider;
  NullGateway gateway;
  const struct {
    const char* what;
    VideoCtl* object;
    const char* command;
    int32_t result;
  } cases[] = {
      {"own parameter", &cam, "TunedCam.level=7", kVideoCtlHandled},
      {"base parameter", &cam, "JStream.queue=3", kVideoCtlHandled},
      {"own class, unknown name", &cam, "TunedCam.queue?", kVideoCtlUnknown},
      {"base class, unknown name", &cam, "JStream.level?", kVideoCtlUnknown},
      {"class not in the chain", &cam, "NetCam.timeout_ms?", kVideoCtlUnknown},
      {"malformed for the first class", &cam, "TunedCam level?", kVideoCtlSyntax},
      {"malformed for a base", &cam, "JStream.queue", kVideoCtlSyntax},
      {"soft sucker", &softSucker, "SoftSucker.x?", kVideoCtlUnknown},
      {"soft sucker to Sucker", &softSucker, "Sucker.x=1", kVideoCtlUnknown},
      {"soft sucker, malformed for Sucker", &softSucker, "Sucker.x", kVideoCtlSyntax},
      {"soft sound sucker to SoundSucker", &softSoundSucker, "SoundSucker.volume?", kVideoCtlUnknown},
      {"soft sound sucker, malformed for SoundSucker", &softSoundSucker, "SoundSucker:volume?", kVideoCtlSyntax},
      {"double sucker", &doubleSucker, "DoubleSucker.x?", kVideoCtlUnknown},
      {"double sucker to Sucker", &doubleSucker, "Sucker.x?", kVideoCtlUnknown},
      {"double sucker to SoundSucker, past Sucker", &doubleSucker, "SoundSucker x?", kVideoCtlSyntax},
      {"double sucker, foreign", &doubleSucker, "JStream.queue?", kVideoCtlUnknown},
      {"frame provider", &provider, "FrameProvider.x?", kVideoCtlUnknown},
      {"gateway answers as its stream", &gateway, "JStream.queue?", kVideoCtlHandled},
      {"gateway, consumer class", &gateway, "SoftSucker.x?", kVideoCtlUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char reply[64] = "";
    EXPECT_EQ(c.result, c.object->control(c.command, reply, sizeof reply));
  }
  // These two values come from the first two rows of the table, and they show that the later
  // refused commands changed nothing.
  EXPECT_EQ("7", get(cam, "TunedCam.level?"));
  EXPECT_EQ("3", get(cam, "JStream.queue?"));
  EXPECT_EQ("untouched", get(cam, "TunedCam.queue?", kVideoCtlUnknown)) << "nothing is replied for an unknown name";
}

}  // namespace
