// Sucker.cpp - the video consumer base.
#include "kvapi/kvstream/core/Sucker.h"

// Routes connect and watchOne through the virtual watch, so a subclass that overrides watch
// changes how those two attach to a stream as well.
void Sucker::connect(JStream* stream, int32_t* position) { watch(stream, position); }

void Sucker::watch(JStream* stream, int32_t* position) { switchStream(stream, position); }

void Sucker::watchOne(JStream* stream) { watch(stream, nullptr); }

int32_t Sucker::control(const char* command, char*, int32_t) {
  int32_t result;
  forAnotherClass(command, "Sucker", &result);
  return result;
}
