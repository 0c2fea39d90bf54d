// Tests of the text control on streams: the JStream queue parameter, and commands passed along a
// chain of classes to the one that owns them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kvapi/kvstream/base/FrameProvider.h"
#include "kvapi/kvstream/base/VideoCtl.h"
#include "kvapi/kvstream/core/CamGateway.h"
#include "kvapi/kvstream/core/DoubleSucker.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvstream/core/SoftSoundSucker.h"
#include "kvapi/kvstream/core/SoftSucker.h"

namespace {

// Sends text commands to stream objects through VideoCtl::control and checks the result code, the
// reply and, for a stream, its memory. The helper get fills the reply with "untouched" first, so a
// command that writes no reply can be told from one that does. One test changes the queue of a
// single JStream step by step. The other runs a table over several objects whose classes hand on
// commands they do not own. In both tests the objects are shared by the rows, so the order of the
// rows matters.
std::string get(VideoCtl& object, const char* command, int32_t expected = kVideoCtlHandled) {
  char reply[64] = "untouched";
  EXPECT_EQ(expected, object.control(command, reply, sizeof reply)) << command;
  return reply;
}

// Counts the slots whose block.word[1] is not zero, which the queue test takes as slots that hold
// memory. The comparison gives 0 or 1 and is added as such.
int32_t chunksWithMemory(const JStream& stream) {
  int32_t count = 0;
  const js_buffer* buffer = stream.getBuffer();
  for (int32_t slot = 0; slot < buffer->slotCount.load(); ++slot) count += buffer->slots[slot].block.word[1] != 0;
  return count;
}

TEST(VideoCtl, StreamQueueIsReadAndChanged) {
  JStream stream(256, 5, false, 1, true);
  EXPECT_EQ("5", get(stream, "JStream.queue?"));
  // Measured once at queue 5 and used for the other lengths: with 2 such chunks, queue 8 must show
  // 10 slots with memory and queue 2 must show 4.
  const int32_t others = chunksWithMemory(stream) - 5;  // the extra chunk and the writer's
  // The rows run in order on one stream. "=x" and "=" expect 2 because the row before them set 2
  // and a value without a number changes nothing, though the command still counts as handled. "4
  // chunks" gives 4, since the leading number is enough.
  const struct {
    const char* command;
    int32_t queue;
  } cases[] = {
      {"JStream.queue=8", 8}, {"JStream.queue=2", 2},        {"JStream.queue=x", 2},
      {"JStream.queue=", 2},  {"JStream.queue=4 chunks", 4},
  };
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
  TunedCam() : SoftCam(static_cast<const uint32_t*>(nullptr), true) {}
  // A command for another class makes parse answer kVideoCtlUnknown and goes to SoftCam; a
  // malformed one is returned at once. An unknown name under "TunedCam" ends here and is not
  // passed on. "TunedCam.level=7" leaves "level" in work and "7" in value, so level becomes 7.
  int32_t control(const char* command, char* reply, int32_t replyLength) override {
    char work[kWorkSize];
    char* value;
    const int32_t parsed = parse(command, "TunedCam", work, &value);
    // The base gets the original command, as parse has used work for its own result.
    if (parsed == kVideoCtlUnknown) return SoftCam::control(command, reply, replyLength);
    if (parsed < 0) return parsed;
    if (std::strcmp(work, "level") != 0) return kVideoCtlUnknown;
    // A null value marks a question, so the level is printed; otherwise the text after the equals
    // sign is read into it.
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
  // Camera and JStreamGateway are virtual bases, so this most derived class has to construct them
  // itself.
  NullGateway() : Camera(nullptr, "unnamed"), JStreamGateway(0), CamGateway(0) {}
  // The pump is stopped while the object is still a NullGateway, so that a convert call made until
  // then reaches the override below.
  ~NullGateway() override { stopPump(); }
  void convert(uint8_t*, uint8_t*, bool* inputDone, bool* outputDone) override { *inputDone = *outputDone = true; }
};

TEST(VideoCtl, CommandsTravelTheChainOfClasses) {
  TunedCam cam;
  SoftSucker softSucker;
  SoftSoundSucker softSoundSucker;
  DoubleSucker doubleSucker;
  FrameProvider provider;
  NullGateway gateway;
  // The first two rows set level to 7 and the queue to 3, which the checks after the loop read
  // back. A syntax result from a base class also proves that the command got that far:
  // "SoundSucker x?" can only be found malformed once Sucker has passed it by.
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
  EXPECT_EQ("7", get(cam, "TunedCam.level?"));
  EXPECT_EQ("3", get(cam, "JStream.queue?"));
  EXPECT_EQ("untouched", get(cam, "TunedCam.queue?", kVideoCtlUnknown)) << "nothing is replied for an unknown name";
}

}  // namespace
