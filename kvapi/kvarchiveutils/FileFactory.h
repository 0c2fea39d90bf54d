// FileFactory.h - how a player opens the recording that covers an instant.
//
// Thread safety: as the implementation.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jtime/JTime.h"

class FileInput;

class FileFactory {
 public:
  // A new reader (owned by the caller) on the file that covers `t`, with that file's span in
  // `start` and `end`; mode 1 also takes the next file after a gap, mode 2 the previous one.
  // Null when there is none.
  virtual FileInput* openFile(const JTime& t, JTime& start, JTime& end, int32_t mode) = 0;
  // Answers 0.
  virtual int32_t reserved() { return 0; }

 protected:
  ~FileFactory() = default;
};
