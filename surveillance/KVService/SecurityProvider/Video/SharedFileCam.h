// SharedFileCam.h - the shared camera of a recorded file (a "file" description).
//
// The first consumer opens the description's file and plays it with an ASFPlayer, looping, with
// the end-of-file flag set at every wrap; the player is the camera's stream. The description
// then holds the file's length in seconds, its frame count, its duration and its video
// descriptor. The last consumer to leave deletes the player.
//
// Errors: a file that cannot be opened or played is logged with "Exception CATCH" and leaves the
// camera without a stream; its consumers then hear linkDown.
//
// Thread safety: as SharedCam.
#pragma once

#include <memory>

#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

class ASFPlayer;

class SharedFileCam : public SharedCam {
 public:
  SharedFileCam(const CameraDesc& description, uint32_t mask, const std::string& name);
  // Deletes the player.
  ~SharedFileCam() override;

  void attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool openNow,
              bool streamOption) override;
  int32_t detach(int32_t& id) override;

  // The player, null while no consumer is attached; it stays the camera's.
  ASFPlayer* getPlayer();

 private:
  // REQUIRES: the object lock.
  void openPlayer();

  std::unique_ptr<ASFPlayer> player;
};
