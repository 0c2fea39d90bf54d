// RepairListener.h - told how far the repair of a damaged media file has come.
//
// FileInfo::repair hands the listener a growing progress text ("." per step, "*" per round) so
// that a caller can show it. The listener is not owned by the repair.
//
// Thread safety: called on the thread that runs the repair.
#pragma once

class RepairListener {
 public:
  virtual ~RepairListener() = default;
  // Receives the progress text as it now stands. May raise JError, which ends the repair.
  virtual void progress(const char* text) = 0;
};
