// MultiFilePlayer_pacing.cpp - the player thread's pacing: writing samples, the normal and the
// trick step, and positioning the input for a seek.
#include <cstring>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/MultiFilePlayer.h"
#include "kvapi/kvstream/core/MultiFilePlayer_internal.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

using namespace multi_file_player;

namespace {

// Each tick writes the sample that the tick before made ready, then prepares the next one and sets
// when it is due. produce does both, leaving the second half to normalStep, which follows the
// input in order, or to trickStep, which jumps to a computed position. Between ticks ready holds a
// sample whose payload is still unread in the input, so it has to be delivered or skipped before
// the next header is read. Seeks and late players go through positionAt, whose errors its callers
// catch and log.
constexpr int64_t kLateMarginUs = 10000;
constexpr int64_t kReseekDistanceUs = 500000;
// Bits cleared in a temporal frame's first word: 1 the first frame after a seek, 2 a frame
// written only to bring the decoder up to a seek target.
constexpr uint32_t kAfterSeekBit = 1;
constexpr uint32_t kCatchUpBit = 2;

int64_t magnitude(int64_t value) { return value < 0 ? -value : value; }

}  // namespace

// Media time `media` is tied to wall time `wall`, and later due times count from that pair. A
// pending pause target is used up by the seek and stops the player; without one the timer is
// armed.
void MultiFilePlayer::seekTo(int64_t wall, int64_t media) {
  wallStart = wall;
  mediaStart = media;
  mediaStartSet = true;
  if (pauseTarget != 0) {
    pauseTarget = 0;
    stopPlaying();
  } else {
    armTimer();
  }
  trickCount = 0;
  decideTrick();
  endOfInput = false;
  referenceFrames = 0;
  try {
    positionAt(mediaStart);
    nextDue = dueTime(ready.time);
    // positionAt can run out of samples while it feeds the decoder's delay; ready.time is then
    // still the last sample's time.
    if (endOfInput) endTime = ready.time;
    lag = 0;
  } catch (JError* error) {
    endAtFailure(error, __LINE__);
  }
  // No tick comes to a paused player for this, so the frame at the new position is written here.
  if (paused.load()) produce();
}

void MultiFilePlayer::endAtFailure(JError* error, int line) {
  logCatch(error, kSource, line);
  endOfInput = true;
  dropReady();
  pauseTarget = 0;
  stopPlaying();
}

// For failure paths: an error from the skip is logged, not passed on, and the sample counts as
// gone either way.
void MultiFilePlayer::dropReady() {
  try {
    forgetReady();
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
    ready.size = 0;
  }
}

void MultiFilePlayer::forgetReady() {
  // A header has been read but its payload has not, so the input must step over it to reach the
  // next header.
  if (ready.size != 0) input.skip(ready.size);
  ready.size = 0;
}

bool MultiFilePlayer::nextOfStream() {
  int wraps = 0;
  for (;;) {
    Sample s;
    uint64_t time = 0;
    const int32_t result = input.readHeader(master, &s.stream, &s.size, &time, &s.flags);
    if (result < 0) return false;
    s.time = static_cast<int64_t>(time);
    if (result == 1) ++wraps;
    if (s.stream == master) {
      ready = s;
      return true;
    }
    input.skip(s.size);
    // The first wrap may come in mid-pass; a second one means a whole pass held no master sample,
    // and the search would never end.
    if (wraps >= 2) return false;
  }
}

// Leaves in ready the sample to write next. Running out before the target throws EOF; running out
// in the delay frames after it only sets endOfInput and asks for one reference frame.
void MultiFilePlayer::positionAt(int64_t target) {
  if (target < 0) throw new JTextError("EOF", kSource, __LINE__);
  uint64_t time = 0;
  uint32_t flags = 0;
  ready.size = input.seekToTime(master, static_cast<uint64_t>(target), &time, &flags);
  if (ready.size == 0) throw new JTextError("EOF", kSource, __LINE__);
  ready.stream = master;
  ready.time = static_cast<int64_t>(time);
  ready.flags = flags;
  afterSeek = true;
  const StreamPace& p = pace();
  if (p.temporal) {
    // The seek may land before the target, and a temporal decoder needs the frames between. With
    // 40000 us frames, a landing at 0 and a target of 100000, frames 0 and 40000 are written and
    // 80000 stays ready, as it lasts until 120000.
    while (target >= ready.time + p.durationUs) {
      deliverFrame(ready, kCatchUpBit);
      ready.size = 0;
      if (!nextOfStream()) throw new JTextError("EOF", kSource, __LINE__);
    }
  }
  // The decoder shows a frame p.delay frames late, so that many more are pushed through at once.
  for (int64_t i = 0; i < p.delay; ++i) {
    deliverFrame(ready, 0);
    ready.size = 0;
    if (!nextOfStream()) {
      endOfInput = true;
      referenceFrames = 1;
      return;
    }
  }
}

// Stream numbers start at 1, outputs at 0. Whatever happens, the payload must leave the input: a
// stream without an output has it skipped.
void MultiFilePlayer::deliverFrame(const Sample& sample, uint32_t writeFlags) {
  JStream* out = outputs[sample.stream - 1];
  if (out == nullptr) {
    input.skip(sample.size);
    return;
  }
  uint8_t* chunk = out->getWriteBuffer();
  uint32_t flags = sample.flags;
  uint64_t time = static_cast<uint64_t>(sample.time);
  // A pending reference frame replaces the sample's own time and flags with 0 and is primed in the
  // input before the read.
  if (referenceFrames > 0) {
    time = 0;
    flags = 0;
    input.primeReferenceFrame(sample.stream);
    --referenceFrames;
  }
  uint8_t* payload = chunk + FrameHeader::kSize;
  const int32_t got = input.read(payload, sample.size);
  // The chunk goes back unpublished, so readers never see a partly filled frame.
  if (got < 0) {
    out->releaseWriteBuffer();
    return;
  }
  auto* header = reinterpret_cast<FrameHeader*>(chunk);
  header->setLength(static_cast<uint32_t>(got));
  header->setNumber(flags);
  header->timestamp = time;
  header->setFlag((flags & 3) == 0);
  if (afterSeek) {
    afterSeek = false;
    // writeFlags is 0 or kCatchUpBit here, so the sum is 1 or 3 and the bits stay separate.
    writeFlags += kAfterSeekBit;
  }
  const StreamInfo* info = input.streamInfo(sample.stream);
  if (info->type != kStreamTypeVideo) {
    out->publish(1, 0);
    return;
  }
  if (writeFlags != 0 && got >= 4 && info->video.bmi.biCompression == kCodecKvv2) {
    uint32_t first;
    // Copied through a local because the payload need not be aligned for a uint32_t.
    std::memcpy(&first, payload, 4);
    first &= ~writeFlags;
    std::memcpy(payload, &first, 4);
  }
  uint32_t tag = 0;
  // The payload's second word becomes the tag that readers filter on; shorter frames get 0.
  if (got >= 8) std::memcpy(&tag, payload + 4, 4);
  out->publish(1, tag);
}

void MultiFilePlayer::deliverReference() {
  Sample slot;
  slot.stream = master;
  // No header was read for a reference frame, so the largest size is offered and the read tells
  // the real length.
  slot.size = MultiFileInput::kMaxSampleSize;
  deliverFrame(slot, 0);
}

// ---- producing ----

void MultiFilePlayer::produce() {
  if (master == 0) return;
  if (ready.size != 0) {
    deliverFrame(ready, 0);
    lastWritten = static_cast<uint64_t>(ready.time);
    ready.size = 0;
  } else if (endOfInput && referenceFrames > 0) {
    deliverReference();
  }
  // Taken after the write, so time spent writing counts towards being late.
  const int64_t now1 = multiFilePlayerNow();
  if (trick) {
    trickStep(now1);
  } else {
    normalStep(now1);
  }
}

void MultiFilePlayer::normalStep(int64_t now1) {
  const StreamPace& p = pace();
  int32_t result = -1;
  bool wrapped = false;
  for (;;) {
    // Headers up to the next sample of the master stream.
    Sample s;
    bool found = false;
    bool lastAfterWrap = false;
    for (;;) {
      uint64_t time = 0;
      result = input.readHeader(master, &s.stream, &s.size, &time, &s.flags);
      if (result < 0) break;
      s.time = static_cast<int64_t>(time);
      // One header beyond the wrap is still handled; after that the loop gives up until the next
      // tick, so an input without master samples cannot hold the thread.
      if (result == 1 && !wrapped) {
        wrapped = true;
      } else if (wrapped) {
        lastAfterWrap = true;
      }
      if (s.stream == master) {
        found = true;
        break;
      }
      if (stepping) {
        input.skip(s.size);
      } else {
        deliverFrame(s, 0);
      }
      if (lastAfterWrap) break;
    }
    if (!found && result >= 0) return;  // wrapped without meeting the master stream: the next tick goes on
    if (!found) break;
    endOfInput = false;
    ready = s;
    if (!mediaStartSet) {
      wallStart = now1;
      mediaStart = displayTime(s.time);
      mediaStartSet = true;
      nextDue = now1;
    } else if (wrapped) {
      // Sample times start over after a wrap, so the clock pair is renewed, one frame duration
      // after the last due time.
      mediaStart = displayTime(s.time);
      wallStart = nextDue + p.durationUs;
    }
    // Drops frames the display could not show. At normal speed, 100 fps on a 50 Hz display adds 20
    // - 10 = 10 ms of lag per kept frame; the next frame is dropped, taking 10 ms off, so every
    // second one is written. Temporal streams keep all frames.
    if (lag > 0 && !p.temporal) {
      forgetReady();
      lag -= p.durationNs * static_cast<int64_t>(rateDenominator) / rateNumerator;
      continue;
    }
    nextDue = dueTime(s.time);
    const int64_t displayPeriodNs = int64_t{p.displayDenominator} * 1000000000 / p.displayNumerator;
    lag += displayPeriodNs - p.durationNs * static_cast<int64_t>(rateDenominator) / rateNumerator;
    break;
  }
  if (result < 0) {
    // Set up once: with a delay of 2, the next two ticks each write a reference frame and the
    // second one stops the player.
    if (!endOfInput) {
      endOfInput = true;
      endTime = ready.time;
      referenceFrames = static_cast<uint32_t>(p.delay);
    }
    ready.size = 0;
    if (referenceFrames > 0) return;
    stepping = false;
    stopPlaying();
    return;
  }
  // Too late for this sample, so jump ahead. At double speed and 30000 us late, the target is
  // (30000 + 10000) * 2 = 80000 us beyond ready.time; the margin allows for the time the seek
  // takes.
  if (!paused.load() && !wrapped && nextDue < now1) {
    lag = 0;
    referenceFrames = 0;
    const int64_t target =
        ready.time + ((now1 - nextDue) + kLateMarginUs) * rateNumerator / static_cast<int64_t>(rateDenominator);
    forgetReady();
    try {
      positionAt(target);
    } catch (JError* error) {
      endAtFailure(error, __LINE__);
      return;
    }
    if (endOfInput) endTime = ready.time;
    nextDue = dueTime(ready.time);
    return;
  }
  if (stepping) {
    // Cleared before the call, because produce comes back to this method and would recurse again.
    stepping = false;
    produce();
    return;
  }
  // Tests the sample waiting for the next tick, so a frame exactly at the target does not stop the
  // player yet.
  if (ready.size != 0 && pauseTarget != 0 && ready.time > pauseTarget) {
    pauseTarget = 0;
    stopPlaying();
  }
}

void MultiFilePlayer::trickStep(int64_t now1) {
  const StreamPace& p = pace();
  const uint32_t absRate = static_cast<uint32_t>(magnitude(rateNumerator));
  // True when the speed asks for more frames per second than the display shows. With 40 ms frames
  // and 60 Hz, triple speed gives 3000 > 2400 and is fast; double speed gives 2000 and is not.
  const bool fast =
      absRate * p.denominator * p.displayDenominator * 1000 > p.numerator * p.displayNumerator * rateDenominator;
  const int64_t den = static_cast<int64_t>(rateDenominator);
  int64_t target = mediaStart;
  for (;;) {
    const int64_t k = static_cast<int64_t>(trickCount);
    if (fast) {
      // Fast: one jump per display period. At 60 Hz and triple speed, k = 2 is due 33332 us after
      // wallStart and shows media 99996 us on. Counting from the start keeps rounding from adding
      // up.
      const int64_t period = int64_t{p.displayDenominator} * 1000000 / p.displayNumerator;
      nextDue = wallStart + period * k;
      target = mediaStart + rateNumerator * period * k / den;
    } else {
      const int64_t perFrame = p.denominator == 0 ? 0 : int64_t{p.numerator} * k * 1000 / p.denominator;
      // Slow: every frame in turn, held longer. At half speed, 40 ms frames are due 80000 us
      // apart.
      nextDue = wallStart + (absRate == 0 ? 0 : den * perFrame / absRate);
      target = rateNumerator > 0 ? mediaStart + perFrame : mediaStart - perFrame;
    }
    ++trickCount;
    // A stream without a duration cannot advance: one position per tick.
    if (paused.load() || nextDue >= now1 || (k > 0 && p.durationUs == 0)) break;
  }
  endOfInput = false;
  referenceFrames = 0;
  try {
    positionAt(target);
  } catch (JError* error) {
    logCatch(error, kSource, __LINE__);
    dropReady();
    // In sequence mode a failed position is passed over and the next tick tries another.
    if (!input.inSequenceMode()) {
      endOfInput = true;
      pauseTarget = 0;
      stopPlaying();
    }
    return;
  }
  if (endOfInput) endTime = ready.time;
  if (paused.load() || ready.size == 0 || pauseTarget == 0) return;
  const bool crossed = rateNumerator >= 0 ? target > pauseTarget : target + p.durationUs <= pauseTarget;
  if (!crossed) return;
  const int64_t at = pauseTarget;
  pauseTarget = 0;
  stopPlaying();
  const int64_t distance = rateNumerator >= 0 ? target - at : (at - p.durationUs) - target;
  // Large steps can overshoot the pause target; beyond half a second the player goes back to it,
  // nearer it stays.
  if (distance > kReseekDistanceUs || distance < 0) seekTo(multiFilePlayerNow(), at);
}
