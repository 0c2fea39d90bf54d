// FileSequence.h - the files of one recording in time order, as a multi-file input opens them.
//
// Implemented by whoever knows where the files of a recording are; MultiFileInput asks it for the
// file that holds a time whenever its current file does not.
//
// Thread safety: called by the owner of the MultiFileInput only, one call at a time.
#pragma once

#include "kvapi/kvutils/jtime/JTime.h"

class FileInput;

class FileSequence {
 public:
  virtual ~FileSequence() = default;
  // Opens the file that contains `at`, else the first file that begins after `at`; sets `start`
  // and `end` to its first and last sample times and returns its reader (the caller owns it), or
  // null when no file is left (`start` and `end` unchanged). The flag is passed on as given.
  virtual FileInput* openAt(JTime at, JTime& start, JTime& end, bool flag) = 0;
};

// Hears that a multi-file input rebuilt its stream table from a newly opened file.
class MultiFileInputListener {
 public:
  virtual ~MultiFileInputListener() = default;
  virtual void streamsChanged() = 0;
};
