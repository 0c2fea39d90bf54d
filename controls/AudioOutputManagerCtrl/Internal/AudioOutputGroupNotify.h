// AudioOutputGroupNotify.h - what the audio output controller group tells its control about the
// links of its controllers, each named by the controller's name in the group.
//
// Thread safety: called on the link-event thread of the controller concerned; several
// controllers may call at the same time.
#pragma once

class JError;

class AudioOutputGroupNotify {
 public:
  virtual void linkUp(const char* name) = 0;
  // `error` (null allowed) stays the caller's.
  virtual void linkDown(const char* name, JError* error) = 0;

 protected:
  ~AudioOutputGroupNotify() = default;
};
