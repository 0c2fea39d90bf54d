// JMixerError.cpp - mixer errors and the texts of the mixer result codes.
#include "kvapi/kvutils/jmixer/JMixerError.h"

#include <string>

namespace {

// Builds mixer errors from a result code or from a ready message. A code is looked up in a small
// table and worked into the message, so 2 gives "error 2 : invalid device identifier".
struct CodeText {
  unsigned int code;
  const char* text;
};

constexpr CodeText kCodeTexts[] = {
    {0, "no error"},       {2, "invalid device identifier"}, {6, "no mixer device is available"},
    {10, "invalid flags"}, {11, "invalid parameters"},       {1025, "the control reference is invalid"},
};

std::string callMessage(unsigned int code) {
  return "error " + std::to_string(code) + " : " + JMixerError::codeText(code);
}

}  // namespace

JMixerError::JMixerError(unsigned int code, const char* function, const char* file, int line)
    : JGenericError(callMessage(code).c_str(), function, nullptr, file, line) {
  // Kept as a number beside the text; the parameter hides the member, hence the explicit this.
  this->code = code;
}

JMixerError::JMixerError(const char* message, const char* function, const char* file, int line)
    : JGenericError(message, function, nullptr, file, line) {}

const char* JMixerError::codeText(unsigned int code) {
  for (const CodeText& entry : kCodeTexts)
    if (entry.code == code) return entry.text;
  // Unlisted codes still get a text, so callMessage never appends a null pointer.
  return "unknown mixer error";
}
