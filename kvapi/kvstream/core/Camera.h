// Camera.h - the base of every video producer: a stream with a name for its log lines.
//
// A subclass gives its buffer with JStream::init and writes frames with the JStream writer
// operations. Its text control is that of JStream.
//
// Thread safety: as JStream and JTraceableObject.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JTraceableObject.h"

class Camera : public JStream, public JTraceableObject {
 public:
  // No buffer yet; `traceMask` and `name` as for JTraceableObject.
  Camera(uint32_t* traceMask, const char* name) : JTraceableObject(traceMask, name) {}
};
