// JPlayBack.cpp - the sound-card output of the display control.
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"

#include "common/KVErrorCodes.h"
#include "kvapi/kvstream/audio/WinmmSoundSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

// Keeps one wave-output consumer and a ready flag in step: open sets both, play attaches a stream
// through them, and stop detaches it. A caller that wants a retry after a failed open calls
// ensureReady before play, since play refuses instead of reopening.
JPlayBack::JPlayBack() { open(true); }

JPlayBack::~JPlayBack() {
  stop();
  // The consumer is detached before it is deleted; after a failed open it is null and both steps
  // do nothing.
  delete consumer;
}

void JPlayBack::open(bool logFailure) {
  try {
    consumer = new WinmmSoundSucker(0);
    ready = 1;
  } catch (JError* error) {
    consumer = nullptr;
    ready = 0;
    if (logFailure)
      logCatch(error, __FILE__, __LINE__);
    else
      delete error;
  }
}

int JPlayBack::ensureReady() {
  if (ready == 0) open(false);
  return ready;
}

int JPlayBack::play(int32_t id, JStream* stream) {
  if (ready == 0) return KVERR_NOSOUNDCAPABILITITES;
  try {
    consumer->listentoOne(stream);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return KVERR_ALREADYPLAYING;
  }
  sourceId = id;
  return KVERR_NOERROR;
}

int32_t JPlayBack::stop() {
  const int32_t previous = sourceId;
  if (consumer != nullptr) {
    try {
      consumer->listentoOne(nullptr);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    sourceId = -1;
  }
  return previous;
}
