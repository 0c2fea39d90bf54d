// RecordedFrames.h - how many frames a reader finds in a recorded media file, for the tests of
// the recorders.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/JFileSocket.h"

// The frames a file reader finds in `file` (counting stops at 10000), or -1 when no reader takes
// the file.
inline int framesIn(const std::string& file) {
  FileInput* input = FileInput::create(new JFileSocket(file.c_str(), 1, false), false);
  if (input == nullptr) return -1;
  int count = 0, stream = 0;
  uint32_t size = 0;
  while (count < 10000 && input->readHeader(&stream, &size, nullptr, nullptr) == 0) {
    input->skip(size);
    ++count;
  }
  delete input;
  return count;
}
