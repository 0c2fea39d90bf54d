// JError.h - the error family thrown by pointer by every library, and the OS version probe.
//
// An error is created with new at the throw site and thrown as a pointer; exactly one catcher
// deletes it. The logging constructors write an "Exception THROW" line (level 10) at once; each
// boundary that catches one logs "Exception CATCH" (logCatch, JLog.h) before turning it into a
// result code, an answer, an event or a status text.
//
// Thread safety: an error belongs to one thread; describe and report may run on any thread.
#pragma once

#include <cstdint>

class JError {
 public:
  // A null file gives an empty `file`. Logs nothing.
  JError(const char* file, int line);
  virtual ~JError() = default;
  // Writes the error's text into `buffer`, cut to size - 1 characters and terminated; size 0
  // writes nothing.
  virtual void describe(char* buffer, int size) const = 0;
  // Logs the error once more (context "Exception REPORT", level 10) without deleting it.
  void report() const;

  char file[256];
  uint32_t line;
};

// A failed system call. The two top bits of `code` say where it comes from: none = Win32,
// 0x40000000 = Windows Sockets, 0x80000000 = waveform input, 0xC0000000 = waveform output.
class JSysError : public JError {
 public:
  JSysError(uint32_t code, const char* function, const char* file, int line);
  void describe(char* buffer, int size) const override;

  uint32_t code;
  char function[256];
};

class JTextError : public JError {
 public:
  JTextError(const char* text, const char* file, int line);
  // The printf-style throw helper: the text is the formatted result cut to 255 characters.
  JTextError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // Quiet form: no file, line 0 and no log line.
  explicit JTextError(const char* text);
  void describe(char* buffer, int size) const override;

  char text[256];
};

// Describes as "Time out!". Logs nothing.
class JTimeoutError : public JError {
 public:
  JTimeoutError(const char* file, int line);
  void describe(char* buffer, int size) const override;
};

// A failed native system service: `code` holds the NT status value. Its THROW line carries the
// text JSysError gives for the code, as the line is written while the object is still a JSysError.
class JNtDllError : public JSysError {
 public:
  JNtDllError(uint32_t status, const char* service, const char* file, int line);
  void describe(char* buffer, int size) const override;
};

inline constexpr uint32_t kSocketErrorMark = 0x40000000u;
inline constexpr uint32_t kWaveInErrorMark = 0x80000000u;
inline constexpr uint32_t kWaveOutErrorMark = 0xC0000000u;

// Calls error->describe when `error` is not null.
void describeError(const JError* error, char* buffer, int size);
// The English sentence for a code carrying the socket-error mark; "Unknown socket error" otherwise.
const char* getWinsockErrorText(uint32_t code);
// -1 unknown, 32 Win32s, 95/98 for the 9x platform, 4 or 5 for NT, from the system's version record.
int getOSVersion();
// The same decision from the record's platform id (0 Win32s, 1 9x, 2 NT) and version numbers.
int getOSVersion(uint32_t platformId, uint32_t major, uint32_t minor);
