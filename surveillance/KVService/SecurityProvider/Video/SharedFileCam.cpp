// SharedFileCam.cpp - the shared camera of a recorded file, played by an ASFPlayer.
#include "surveillance/KVService/SecurityProvider/Video/SharedFileCam.h"

#include "kvapi/kvstream/core/ASFPlayer.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"

// Plays a recorded file as a shared camera. attach opens the player when the consumer list is
// empty, and detach drops it when the list becomes empty again. In between, stream points into the
// player, so the two are changed together under the object lock. A file that fails to open does
// not turn the consumer away: it is stored all the same, without a stream.
SharedFileCam::SharedFileCam(const CameraDesc& description, uint32_t mask, const std::string& name)
    : SharedCam(description, mask, name) {}

SharedFileCam::~SharedFileCam() {
  JAutoLock object(objectLock);
  stream = nullptr;
  player.reset();
}

ASFPlayer* SharedFileCam::getPlayer() {
  JAutoLock object(objectLock);
  return player.get();
}

void SharedFileCam::openPlayer() {
  player = std::make_unique<ASFPlayer>(new JFileSocket(desc.fileName(), 0, true), true, true);
  // A file without a camera stream falls back to the player's mike stream.
  stream = player->camera() != nullptr ? static_cast<JStream*>(player->camera()) : player->mike();
  desc.setFileSeconds(player->lengthSeconds());
  desc.setFileFrames(player->frameCount());
  desc.setFileDuration(player->duration());
  if (player->camera() != nullptr) {
    StreamInfo* copy = player->camera()->getStreamInfo();
    if (copy != nullptr) desc.setStreamInfo(copy);
  }
  player->play();
}

void SharedFileCam::attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool, bool openNow, bool) {
  JAutoLock guard(listenersLock);
  // Opening is tried only while the list is empty, so a failed file is not tried again until the
  // consumers have left.
  if (listeners.empty()) {
    JAutoLock object(objectLock);
    try {
      openPlayer();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      // openPlayer can throw after it has set player and stream, so both are reset; tellState then
      // finds no stream and reports linkDown.
      stream = nullptr;
      player.reset();
    }
  }
  storeAttachment(id, notifier, context);
  if (!openNow) tellState(notifier, context);
}

int32_t SharedFileCam::detach(int32_t& id) {
  JAutoLock guard(listenersLock);
  if (!eraseAttachment(id)) return static_cast<int32_t>(listeners.size());
  if (listeners.empty()) {
    JAutoLock object(objectLock);
    stream = nullptr;
    player.reset();
  }
  id = -1;
  return static_cast<int32_t>(listeners.size());
}
