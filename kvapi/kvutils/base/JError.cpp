// JError.cpp - the error family: construction with its THROW line, and the descriptions.
#include "kvapi/kvutils/base/JError.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/OSVersionQuery.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"
#include "platform/win32.h"

namespace {

// Builds the errors that the library throws by pointer and turns their codes into text. The base
// class keeps the place; the JSysError constructor and the JTextError constructors given a place
// also log a THROW line, while JTimeoutError and the text-only JTextError log nothing.
// Descriptions go into a buffer of the caller's and are cut to fit. The two getOSVersion functions
// at the end reduce the system version to one number.
constexpr int kExceptionLevel = 10;
constexpr int kRawTextSize = 1025;  // at most 1024 characters of a system text are kept
constexpr uint32_t kMarkBits = 0xC0000000u;

// Copies `text` (null = empty) into `buffer`, cut to size - 1 characters and terminated.
void copyCut(char* buffer, int size, const char* text) {
  // With no room even for the terminator, the buffer is left untouched.
  if (size <= 0) return;
  size_t length = 0;
  if (text) {
    // "error" with a size of 4 is stored as "err".
    length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, length);
  }
  buffer[length] = '\0';
}

void logThrow(const JError& error, const char* file, int line) {
  char text[256];
  error.describe(text, sizeof text);
  log(kExceptionLevel, text, file, line, "Exception THROW", nullptr);
}

// "system call error at function '<function>' : <raw>", with the raw text's CR and LF deleted.
void describeSystemCall(const char* function, const char* raw, char* buffer, int size) {
  std::string text = "system call error at function '";
  text += function;
  text += "' : ";
  // System messages usually end in CR LF; dropping both keeps the description on one log line.
  for (const char* p = raw; *p; ++p)
    if (*p != '\r' && *p != '\n') text += *p;
  copyCut(buffer, size, text.c_str());
}

}  // namespace

JError::JError(const char* file, int line) : line(static_cast<uint32_t>(line)) {
  copyCut(this->file, sizeof this->file, file);
}

void JError::report() const {
  char text[1024];
  describe(text, sizeof text);
  // Logged with the place stored at construction, not the place that calls report.
  log(kExceptionLevel, text, file, static_cast<int>(line), "Exception REPORT", nullptr);
}

JSysError::JSysError(uint32_t code, const char* function, const char* file, int line) : JError(file, line), code(code) {
  // The function name must be stored before logThrow, which calls describe and so reads it.
  copyCut(this->function, sizeof this->function, function);
  logThrow(*this, file, line);
}

void JSysError::describe(char* buffer, int size) const {
  char raw[kRawTextSize] = "";
  // The top two bits tell which source the code came from, and so which call knows its text. The
  // wave calls get only the low 16 bits; the socket lookup gets the code with its mark.
  switch (code & kMarkBits) {
    case kWaveInErrorMark: waveInGetErrorTextA(code & 0xFFFF, raw, sizeof raw); break;
    case kWaveOutErrorMark: waveOutGetErrorTextA(code & 0xFFFF, raw, sizeof raw); break;
    case kSocketErrorMark: copyCut(raw, sizeof raw, getWinsockErrorText(code)); break;
    default:
      // Inserts are ignored because no arguments are passed for the placeholders that some system
      // messages contain.
      if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, LANG_ENGLISH_US,
                         raw, sizeof raw, nullptr) == 0)
        copyCut(raw, sizeof raw, "unknown error");
  }
  describeSystemCall(function, raw, buffer, size);
}

JTextError::JTextError(const char* text, const char* file, int line) : JError(file, line) {
  copyCut(this->text, sizeof this->text, text);
  logThrow(*this, file, line);
}

JTextError::JTextError(const char* file, int line, const char* format, ...) : JError(file, line) {
  va_list args;
  va_start(args, format);
  safeVsnprintf(text, sizeof text, format, args);
  va_end(args);
  logThrow(*this, file, line);
}

// The null file is stored as an empty name.
JTextError::JTextError(const char* text) : JError(nullptr, 0) { copyCut(this->text, sizeof this->text, text); }

void JTextError::describe(char* buffer, int size) const { copyCut(buffer, size, text); }

JTimeoutError::JTimeoutError(const char* file, int line) : JError(file, line) {}

void JTimeoutError::describe(char* buffer, int size) const { copyCut(buffer, size, "Time out!"); }

JNtDllError::JNtDllError(uint32_t status, const char* service, const char* file, int line)
    : JSysError(status, service, file, line) {}

void JNtDllError::describe(char* buffer, int size) const {
  if (size <= 0) return;
  // Emptied first, so that the caller gets an empty string if the library cannot be loaded.
  buffer[0] = '\0';
  const HMODULE ntdll = LoadLibraryA("ntdll.dll");
  if (ntdll == 0) return;
  char raw[kRawTextSize];
  // The texts for NTSTATUS codes are in ntdll's own message table, so the module is given as the
  // source in place of the system's table.
  if (FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                     reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(ntdll)), code, LANG_ENGLISH_US, raw, sizeof raw,
                     nullptr) == 0)
    copyCut(raw, sizeof raw, "unknown error");
  // Balances LoadLibraryA; the message is already in `raw` and no longer needs the module.
  FreeLibrary(ntdll);
  describeSystemCall(function, raw, buffer, size);
}

void describeError(const JError* error, char* buffer, int size) {
  // A null error leaves the buffer as it was, without even a terminator.
  if (error) error->describe(buffer, size);
}

int getOSVersion() {
  OSVersionRecord record;
  // A failed query gives -1, the same answer as an unknown platform.
  if (!queryOSVersion(&record)) return -1;
  return getOSVersion(record.platformId, record.major, record.minor);
}

int getOSVersion(uint32_t platformId, uint32_t major, uint32_t minor) {
  switch (platformId) {
    case kPlatformWin32s: return 32;
    // 4.0 gives 95, while 4.10 and any higher major version give 98.
    case kPlatformWindows: return (major > 4 || (major == 4 && minor != 0)) ? 98 : 95;
    case kPlatformNT: return major == 5 ? 5 : 4;
    default: return -1;
  }
}
