// ArchiveServerControllerGroupNotifier.h - what the archive server group tells the time-line
// control when playback reaches a marker.
//
// Thread safety: called on the group's queue thread for a marker reached while playing, and on
// the control's own thread when an operation of the group jumps over a marker (play, step, a
// marker setter with apply, a rebuild that resumes playback). An implementation may call the
// group's operations.
#pragma once

#include "kvapi/kvutils/jtime/JTime.h"

class ArchiveServerControllerGroupNotifier {
 public:
  virtual void leftMarkerReached(JTime time) = 0;
  virtual void rightMarkerReached(JTime time) = 0;

 protected:
  ~ArchiveServerControllerGroupNotifier() = default;
};
