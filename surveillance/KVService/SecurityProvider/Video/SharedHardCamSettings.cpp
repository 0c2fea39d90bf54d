// SharedHardCamSettings.cpp - the board camera's reconfiguration, settings and input figures.
#include <cstdint>

#include "kvapi/kvstream/boards/HardCam.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedHardCam.h"

// Applies changed settings to a board camera, restarting its capture where needed. Two routes do
// this: reconfigureFrom takes over the coding values and can bring the former description back,
// while changeSetting serves the single-value setters and reconfigure, and has no way back. Both
// tell the consumers linkDown before the running capture is destroyed. Quality, frame size and
// queue depth go straight to the open channel or capture without a restart. Update takes new
// values only when the requested mode is 0; going from 0 to 1 just records the mode.
void SharedHardCam::update(const CameraDesc& requested) {
  const int32_t current = desc.settingsMode();
  const int32_t wanted = requested.settingsMode();
  if (current == 0 && wanted == 1) {
    desc.setSettingsMode(1);
  } else if (current == 0 && wanted == 0) {
    reconfigureFrom(requested);
  } else if (current == 1 && wanted == 0) {
    desc.setSettingsMode(0);
    reconfigureFrom(requested);
  }
}

void SharedHardCam::reconfigureFrom(const CameraDesc& requested) {
  // Held to the end, so that signal messages arriving during the restart are dropped and cannot
  // mix with the notifications sent here.
  JAutoLock reconfiguring(reconfigureLock);
  JAutoLock guard(listenersLock);
  notifyLinkDownAll(nullptr);
  // Copied before the first setter runs, because both a refused format and a capture that does not
  // start return to this state.
  const CameraDesc kept(desc);
  try {
    desc.setTemporalLevel(requested.temporalLevel());
    desc.setBandwidth(requested.bandwidth());
    desc.copyParams(requested);
    desc.setFormats(requested.videoFormat(), requested.hardwareFormat());
    // A largest frame of -1 means that quality governs the encoder. A request with 64 sets a 64
    // kilobyte limit; one with -1 and quality 5 sets the quality instead.
    if (requested.maxFrameSize() != -1)
      desc.setMaxFrameSize(requested.maxFrameSize());
    else
      desc.setQuality(requested.quality());
    desc.setTemporalOption(requested.temporalOption());
  } catch (JError*) {
    // A refused format changes nothing: the running capture and its consumers go on.
    desc.assign(kept);
    if (currentStream() != nullptr) notifyLinkUpAll();
    throw;
  }
  startCapture();
  // startCapture logs its failures and does not throw, so the outcome is read from the channel and
  // the stream.
  if (getChannel() == nullptr) {
    JTextError reason("empty slot");
    notifyLinkDownAll(&reason);
  } else if (currentStream() == nullptr) {
    // The channel is there but the new values gave no stream, so the old ones get one more start;
    // if that fails too, no capture is left.
    desc.assign(kept);
    startCapture();
  }
}

// The order matters: differs may throw, so it runs before anyone is notified or anything is
// stored, and linkDown goes out while the old stream still exists. Without consumers the call
// returns before differs runs, and the new value is not kept.
void SharedHardCam::changeSetting(const std::function<bool(const CameraDesc&)>& differs,
                                  const std::function<void(CameraDesc&)>& store) {
  {
    JAutoLock reconfiguring(reconfigureLock);
    JAutoLock guard(listenersLock);
    if (listeners.empty() || !differs(desc)) return;
    notifyLinkDownAll(nullptr);
    store(desc);
    JAutoLock object(objectLock);
    stopCaptureLocked();
  }
  startCapture();
}

void SharedHardCam::setTemporalLevel(uint32_t level) {
  changeSetting([level](const CameraDesc& d) { return d.temporalLevel() != level; },
                [level](CameraDesc& d) { d.setTemporalLevel(level); });
}

void SharedHardCam::setBandwidth(uint32_t level) {
  changeSetting([level](const CameraDesc& d) { return d.bandwidth() != level; },
                [level](CameraDesc& d) { d.setBandwidth(level); });
}

void SharedHardCam::setTemporalOption(int32_t option) {
  changeSetting([option](const CameraDesc& d) { return d.temporalOption() != option; },
                [option](CameraDesc& d) { d.setTemporalOption(option); });
}

void SharedHardCam::setVideoFormat(int32_t format) {
  changeSetting(
      [format](const CameraDesc& d) {
        // Thrown from within differs, so a refused format leaves the capture running and the
        // consumers undisturbed.
        if (SharedCam::linesOf(format) == 0) throw new JTextError("invalid video format", __FILE__, __LINE__);
        return d.videoFormat() != format;
      },
      [format](CameraDesc& d) { d.setVideoFormat(format); });
}

void SharedHardCam::setHardwareFormat(int32_t format) {
  changeSetting(
      [format](const CameraDesc& d) {
        if (!isBoardFormat(format)) throw new JTextError("invalid video format", __FILE__, __LINE__);
        return d.hardwareFormat() != format;
      },
      [format](CameraDesc& d) { d.setHardwareFormat(format); });
}

void SharedHardCam::reconfigure(const CameraDesc& description) {
  // The constant true forces a restart even for an identical description.
  changeSetting([](const CameraDesc&) { return true; }, [&description](CameraDesc& d) { d.assign(description); });
}

uint32_t SharedHardCam::getTemporalLevel() {
  // The restarting setters store under the listeners lock, so the getters take that lock and not
  // the object lock.
  JAutoLock guard(listenersLock);
  return desc.temporalLevel();
}

uint32_t SharedHardCam::getBandwidth() {
  JAutoLock guard(listenersLock);
  return desc.bandwidth();
}

int32_t SharedHardCam::getTemporalOption() {
  JAutoLock guard(listenersLock);
  return desc.temporalOption();
}

int32_t SharedHardCam::getVideoFormat() {
  JAutoLock guard(listenersLock);
  return desc.videoFormat();
}

int32_t SharedHardCam::getHardwareFormat() {
  JAutoLock guard(listenersLock);
  return desc.hardwareFormat();
}

void SharedHardCam::setQueueDepth(int32_t depth) {
  JAutoLock object(objectLock);
  // The depth never shrinks: from 5, a request for 8 gives 8, and a later request for 6 is
  // ignored.
  if (depth <= queueDepth) return;
  queueDepth = depth;
  if (capture != nullptr) capture->setQueue(depth);
}

void SharedHardCam::setQuality(int32_t quality) {
  JAutoLock object(objectLock);
  if (channel != nullptr) channel->setQuality(quality);
  desc.setQuality(quality);
}

void SharedHardCam::setMaxFrameSize(int32_t kilobytes) {
  JAutoLock object(objectLock);
  // The channel counts in units of four bytes, so one kilobyte is 256 units: 200 is clamped to 128
  // and programmed as 32768, which describeInput would report as 131072 bytes.
  if (channel != nullptr) channel->setBandwidth(clampFrameSize(kilobytes) * 256);
  desc.setMaxFrameSize(kilobytes);
}

void SharedHardCam::describeInput(JParams& answer, int64_t numerator, int64_t denominator) {
  JAutoLock object(objectLock);
  // A missing channel counts as kind 0 and leaves through the error answer, so the channel is used
  // only below that check.
  const int32_t kind = channel != nullptr ? channel->getBoardKind() : 0;
  if (kind < kBoardKindFirstGeneration || kind > kBoardKindSecondGeneration) {
    answer.setString("error", "no korvane driver found");
    return;
  }
  const int64_t frameSize = int64_t{channel->getBandwidth()} * 4;
  answer.setInt64("FrameSize", frameSize);
  // A zero denominator gives no figure rather than a division by zero.
  answer.setInt64("Bandwidth", denominator != 0 ? numerator * frameSize / (denominator * 128) : 0);
  answer.setBool("Sync", channel->hasSync());
}
