// HardSuckerReplay.cpp - moving the board's replay from one stream to the next.
#include <cstdlib>
#include <cstring>

#include "kvapi/kvstream/boards/HardSucker.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

constexpr int kTraceLevel = 1;

// The previous attachment of one reader, given back once the board has moved on.
struct Attachment {
  // Null when the reader had nothing attached. The replay methods test this to choose between
  // starting and changing the board's replay.
  JStream* stream = nullptr;
  js_buffer* buffer = nullptr;
  int32_t reader = 0;
  int32_t position = -1;
  int32_t chunks = 1;
};

// Attaches `reader` to `stream` (null: none) and returns the previous attachment.
Attachment attachReader(StreamClient& reader, JStream* stream) {
  Attachment old;
  // The reader moves to the new stream at once, but the old attachment is only handed out, not
  // released. Its slot stays held while the board may still be reading through it, until
  // releaseReader gives it back.
  reader.attach(stream, nullptr, &old.stream, &old.buffer, &old.reader, &old.position, &old.chunks);
  return old;
}

void releaseReader(StreamClient& reader, const Attachment& old) {
  reader.detach(old.stream, old.buffer, old.reader, old.position, old.chunks);
}

// After a refused replay request: the reader leaves the new stream and the old one.
void releaseBoth(StreamClient& reader, const Attachment& old) {
  // Attaching to nothing hands back the new stream's attachment, which is released first; the old
  // one follows. The reader ends up attached to neither.
  releaseReader(reader, attachReader(reader, nullptr));
  releaseReader(reader, old);
}

// After a refused switch the board may still replay the old stream, which the reader is about to
// leave (and its owner may then free): the board stops first. A board that had already stopped
// refuses the stop, which changes nothing.
void stopAfterRefusedSwitch(KorvaneChannel* channel, void (KorvaneChannel::*stop)()) {
  // The stop is passed as a member pointer, so the video, audio and combined paths share this
  // helper. An error of the stop ends here, so that the caller can still rethrow the error of the
  // refused request.
  try {
    (channel->*stop)();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

js_block descriptorOf(JStream* stream) { return stream->getBuffer()->header; }

StreamInfo* requireType(JStream* stream, uint32_t type, const char* error) {
  // The descriptor is the caller's to free. On a mismatch it is freed here before the throw,
  // otherwise the function using the result must free it. A stream without a descriptor counts as
  // the wrong type.
  StreamInfo* info = stream->getStreamInfo();
  if (info == nullptr || info->type != type) {
    std::free(info);
    throw new JTextError(error, __FILE__, __LINE__);
  }
  return info;
}

}  // namespace

HardSucker::VideoParameters HardSucker::videoParameters(JStream* stream) {
  StreamInfo* info = requireType(stream, kStreamTypeVideo, "watch needs video type");
  // Temporal level 0, resolution level 0 and divisor 1 are what a kCodecKvv1 stream keeps for the
  // first two, and what any stream keeps for a value its descriptor lacks.
  VideoParameters p{info->video.videoFormat, 0, 0, 1};
  if (info->video.bmi.biCompression != kCodecKvv1) {
    p.resolutionLevel = static_cast<int32_t>(info->video.scale);
    uint32_t level = 0;
    // A descriptor too short to hold the extra word leaves the level at 0 instead of reading past
    // its end.
    if (info->infoSize >= StreamInfo::kVideoExtraOffset + sizeof level)
      std::memcpy(&level, info->videoExtra(), sizeof level);
    p.temporalLevel = static_cast<int32_t>(level);
  }
  const uint32_t numerator = info->video.fpsNumerator;
  // Rates are held times 100 to stay in integers: 59.94 for 486 lines, otherwise 50.
  const uint32_t rate = info->video.vidy == 486 ? 5994 : 5000;
  // The divisor tells how many times the stream's rate fits into the full one: 50/1 gives 5000 /
  // 50 / 100 = 1 and 25/1 gives 5000 / 25 / 100 = 2. A zero numerator keeps 1 and avoids a
  // division by zero.
  if (numerator != 0) p.frameDivisor = static_cast<int32_t>((info->video.fpsDenominator * rate / numerator) / 100);
  std::free(info);
  return p;
}

WAVEFORMATEX HardSucker::audioFormat(JStream* stream) {
  StreamInfo* info = requireType(stream, kStreamTypeAudio, "listen needs audio type");
  WAVEFORMATEX format{};
  // The two wave format types are distinct, so the byte copy below relies on their equal size.
  static_assert(sizeof format == sizeof info->audio.wfx);
  std::memcpy(&format, &info->audio.wfx, sizeof format);
  std::free(info);
  return format;
}

// The literal false selects the overload with the check flag; a pointer argument would call this
// method again.
void HardSucker::watch(JStream* stream, int32_t*) { watch(stream, false); }

void HardSucker::listento(JStream* stream, int32_t*) { listento(stream, false); }

void HardSucker::watch(JStream* stream, bool check) {
  logf(kTraceLevel, "watch(), device=%d, this=%p, sleeping 100 ms (zest hack...)\n", channel->getChannel(),
       static_cast<void*>(this));
  // Only this board kind sleeps, although the line above logs it for each. The sleep comes before
  // the lock, so nobody waits 100 ms for clientLock because of it.
  if (channel->getBoardKind() == kBoardKindHalyard) JTime::sleep(JTime::fromMilliseconds(100));
  // Sucker and SoundSucker each bring their own StreamClient, so the cast has to name which of the
  // two is meant.
  StreamClient& reader = static_cast<Sucker&>(*this);
  JAutoLock hold(Sucker::clientLock);
  logf(kTraceLevel, "watch(), current stream=%p, new stream=%p\n", static_cast<void*>(Sucker::stream),
       static_cast<void*>(stream));
  VideoParameters p{};
  if (stream != nullptr) {
    // Must stay ahead of attachReader: a wrong-type error thrown here leaves the current
    // attachment and replay as they were.
    p = videoParameters(stream);
    logf(kTraceLevel, "watch(), new stream, temporal_level=%d, scale=%d, oneovern=%d\n", p.temporalLevel,
         p.resolutionLevel, p.frameDivisor);
  }
  // From here on Sucker::stream and readerIndex describe the new stream, while old describes what
  // the board is still playing.
  const Attachment old = attachReader(reader, stream);
  try {
    if (stream == nullptr) {
      if (old.stream != nullptr) {
        logf(kTraceLevel, "watch(), stopping the replay\n");
        channel->stopVideoReplay();
        temporalLevel = -1;
      }
    } else {
      channel->setVideoFormat(p.format);
      const int32_t slot = Sucker::readerIndex;
      if (slot >= 0) {
        const js_block block = descriptorOf(stream);
        if (old.stream == nullptr) {
          logf(kTraceLevel, "watch(), no current video stream, simple replay\n");
          channel->startVideoReplay(block, slot, p.temporalLevel, p.resolutionLevel, p.frameDivisor);
        } else {
          logf(kTraceLevel, "watch(), already playing a video stream, changing\n");
          // With check set, a move from level 2 to level 2 changes the running replay, and one
          // from 2 to 1 stops and starts it. The member temporalLevel still holds the level of the
          // old stream here.
          if (!check || p.temporalLevel == temporalLevel) {
            logf(kTraceLevel, "watch(), same temporal levels %d -> %d, changing stream\n", temporalLevel,
                 p.temporalLevel);
            channel->changeVideoReplay(block, slot, p.temporalLevel, p.resolutionLevel, p.frameDivisor);
          } else {
            logf(kTraceLevel, "watch(), different temporal levels %d -> %d, stopping replay\n", temporalLevel,
                 p.temporalLevel);
            channel->stopVideoReplay();
            logf(kTraceLevel, "watch(), simple replay\n");
            channel->startVideoReplay(block, slot, p.temporalLevel, p.resolutionLevel, p.frameDivisor);
          }
        }
        // Reached only when the board accepted the request, so the next checked change compares
        // against a level that is really being replayed.
        temporalLevel = p.temporalLevel;
      }
    }
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    // Only a failed move between two streams can leave the old replay running unasked. With no new
    // stream the failed request was the stop itself, and with no old one nothing was playing.
    if (stream != nullptr && old.stream != nullptr) stopAfterRefusedSwitch(channel, &KorvaneChannel::stopVideoReplay);
    // Comes after the stop, because it frees the slot through which the board was reading.
    releaseBoth(reader, old);
    temporalLevel = -1;
    // Passes on the same error object. It is only logged here and must not be deleted, since the
    // caller receives it.
    throw;
  }
  // The board has moved on by now, so the old slot can go back to its buffer.
  releaseReader(reader, old);
}

void HardSucker::listento(JStream* stream, bool check) {
  StreamClient& reader = static_cast<SoundSucker&>(*this);
  JAutoLock hold(SoundSucker::clientLock);
  logf(kTraceLevel, "listento(), current stream=%p, new stream=%p\n", static_cast<void*>(SoundSucker::stream),
       static_cast<void*>(stream));
  WAVEFORMATEX format{};
  // As in watch, the type is checked before the reader moves, so a stream of the wrong type
  // changes nothing.
  if (stream != nullptr) format = audioFormat(stream);
  const Attachment old = attachReader(reader, stream);
  try {
    if (stream == nullptr) {
      if (old.stream != nullptr) {
        logf(kTraceLevel, "listento(), stopping the replay\n");
        channel->stopAudioReplay();
        sampleRate = -1;
      }
    } else {
      const int32_t slot = SoundSucker::readerIndex;
      const int32_t rate = static_cast<int32_t>(format.nSamplesPerSec);
      if (slot >= 0) {
        // Kept in a member, so the pointer given to the channel still points to valid memory after
        // this method returns.
        replayFormat = format;
        const js_block block = descriptorOf(stream);
        if (old.stream == nullptr) {
          logf(kTraceLevel, "listento(), no current audio stream, simple replay\n");
          channel->startAudioReplay(block, slot, &replayFormat);
        } else {
          logf(kTraceLevel, "listento(), already playing an audio stream, changing\n");
          // With check set, 48000 Hz to 48000 Hz changes the running replay, while 48000 Hz to
          // 44100 Hz stops and restarts it.
          if (!check || rate == sampleRate) {
            logf(kTraceLevel, "listen(), same sample rates %dHz -> %dHz, changing stream\n", sampleRate, rate);
            channel->changeAudioReplay(block, slot, &replayFormat);
          } else {
            logf(kTraceLevel, "listento(), sample rates differ: %dHz -> %dHz, stopping\n", sampleRate, rate);
            channel->stopAudioReplay();
            logf(kTraceLevel, "listento(), simple replay\n");
            channel->startAudioReplay(block, slot, &replayFormat);
          }
        }
        sampleRate = rate;
      }
    }
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    if (stream != nullptr && old.stream != nullptr) stopAfterRefusedSwitch(channel, &KorvaneChannel::stopAudioReplay);
    releaseBoth(reader, old);
    sampleRate = -1;
    throw;
  }
  releaseReader(reader, old);
}

void HardSucker::watchAndListen(JStream* video, JStream* audio) {
  StreamClient& videoReader = static_cast<Sucker&>(*this);
  StreamClient& audioReader = static_cast<SoundSucker&>(*this);
  // Video lock first, then audio. Any other code that takes both must use the same order, or two
  // threads could each wait for the lock the other holds.
  JAutoLock holdVideo(Sucker::clientLock);
  JAutoLock holdAudio(SoundSucker::clientLock);
  VideoParameters p{};
  WAVEFORMATEX format{};
  // Both streams are checked before either reader moves, so one wrong type leaves both sides
  // untouched.
  if (video != nullptr) p = videoParameters(video);
  if (audio != nullptr) format = audioFormat(audio);
  const Attachment oldVideo = attachReader(videoReader, video);
  Attachment oldAudio;
  try {
    // Has its own try because at this point only the video reader has moved: the handler takes
    // that one off both its streams and marks the side idle.
    oldAudio = attachReader(audioReader, audio);
  } catch (JError*) {
    releaseBoth(videoReader, oldVideo);
    temporalLevel = -1;
    throw;
  }
  try {
    if (video == nullptr && audio == nullptr) {
      // If neither side was attached there is nothing to stop and no request is sent.
      if (oldVideo.stream != nullptr || oldAudio.stream != nullptr) channel->stopAVReplay();
    } else {
      if (video != nullptr) channel->setVideoFormat(p.format);
      replayFormat = format;
      // A side without a stream goes to the channel as an all-zero block with slot -1; video
      // alone, for instance, is sent with audioSlot = -1.
      const js_block none{};
      const js_block videoBlock = video != nullptr ? descriptorOf(video) : none;
      const js_block audioBlock = audio != nullptr ? descriptorOf(audio) : none;
      const int32_t videoSlot = video != nullptr ? Sucker::readerIndex : -1;
      const int32_t audioSlot = audio != nullptr ? SoundSucker::readerIndex : -1;
      // One attached side is enough to select the change; the start is used only from complete
      // idleness. Unlike the single-side methods, this one does not compare levels or sample
      // rates.
      if (oldVideo.stream == nullptr && oldAudio.stream == nullptr)
        channel->startAVReplay(audioBlock, audioSlot, videoBlock, videoSlot, &replayFormat, p.temporalLevel,
                               p.resolutionLevel, p.frameDivisor);
      else
        channel->changeAVReplay(audioBlock, audioSlot, videoBlock, videoSlot, &replayFormat, p.temporalLevel,
                                p.resolutionLevel, p.frameDivisor);
    }
    temporalLevel = video != nullptr ? p.temporalLevel : -1;
    sampleRate = audio != nullptr ? static_cast<int32_t>(format.nSamplesPerSec) : -1;
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    // The same rule as for one side: the board is stopped only when a new request was refused
    // while something was already playing.
    if ((video != nullptr || audio != nullptr) && (oldVideo.stream != nullptr || oldAudio.stream != nullptr))
      stopAfterRefusedSwitch(channel, &KorvaneChannel::stopAVReplay);
    releaseBoth(videoReader, oldVideo);
    releaseBoth(audioReader, oldAudio);
    temporalLevel = sampleRate = -1;
    throw;
  }
  releaseReader(videoReader, oldVideo);
  releaseReader(audioReader, oldAudio);
}
