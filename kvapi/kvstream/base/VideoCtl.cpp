// VideoCtl.cpp - splitting text-control commands.
#include "kvapi/kvstream/base/VideoCtl.h"

namespace {

// Splits a command inside the caller's work buffer, name first and value behind it, so nothing is
// allocated and the value pointer lives as long as that buffer. forAnotherClass reuses the split
// only for its result code.
constexpr int32_t kMaxText = VideoCtl::kWorkSize - 1;

}  // namespace

int32_t VideoCtl::parse(const char* command, const char* className, char* work, char** value) {
  while (*className != '\0' && *command == *className) {
    ++command;
    ++className;
  }
  if (*className != '\0') return kVideoCtlUnknown;
  if (*command++ != '.') return kVideoCtlSyntax;

  int32_t used = 0;
  while (used < kMaxText && *command != '\0' && *command != '?' && *command != '=') work[used++] = *command++;
  if (*command == '?' && command[1] == '\0') {
    work[used] = '\0';
    *value = nullptr;
    return kVideoCtlHandled;
  }
  if (*command != '=') return kVideoCtlSyntax;
  // For "gain=5" the name and its zero take bytes 0 to 4, and the value starts at 5.
  work[used++] = '\0';
  if (used > kMaxText) return kVideoCtlSyntax;  // a 255-character name leaves no room for the value's terminator
  *value = work + used;
  ++command;
  while (used < kMaxText && *command != '\0') work[used++] = *command++;
  // Text left over means the buffer filled up; the command is refused rather than its value cut
  // short.
  if (*command != '\0') return kVideoCtlSyntax;
  work[used] = '\0';
  return kVideoCtlSet;
}

bool VideoCtl::forAnotherClass(const char* command, const char* className, int32_t* result) {
  char work[kWorkSize];
  char* value;
  const int32_t parsed = parse(command, className, work, &value);
  *result = parsed == kVideoCtlSyntax ? kVideoCtlSyntax : kVideoCtlUnknown;
  return parsed == kVideoCtlUnknown;
}
