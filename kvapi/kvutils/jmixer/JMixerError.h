// JMixerError.h - the error of the sound-card mixer layer: a failed mixer call or a failed check.
//
// A failed call carries the call's result code and name, and its text ends in the code's text
// ("no mixer device is available", ...). A failed check carries code 0 and the check's message.
// Logs nothing.
//
// Thread safety: an error belongs to one thread; describe may run on any thread.
#pragma once

#include "kvapi/kvutils/base/JGenericError.h"

class JMixerError : public JGenericError<unsigned int, 0> {
 public:
  // A failed mixer call: `code` is its result, `function` its name ("mixerOpen", ...).
  JMixerError(unsigned int code, const char* function, const char* file, int line);
  // A failed check of operation `function` with `message` ("mixer not open", ...).
  JMixerError(const char* message, const char* function, const char* file, int line);

  // The text of a mixer result code; "unknown mixer error" for codes without one.
  static const char* codeText(unsigned int code);
};
