// JGenericLog.h - the base of the log outputs: level mask, line pattern, filters, dispatch.
//
// An output decides by its level mask (levels 1 to 12) or by the traceable object's trace mask
// (levels 13 and above) whether it wants a record, expands its pattern and passes the line to
// `write`. Outputs are prepared once (JLog::addOutput does it) before their first line.
//
// Thread safety: dispatch and write run under the log mutex (JLog.h), one record at a time;
// `busy` keeps an output from handling a record that its own writing logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/core/Wildcard.h"

class JTraceableObject;

class JGenericLog {
 public:
  explicit JGenericLog(bool singleLine);
  virtual ~JGenericLog() = default;
  JGenericLog(const JGenericLog&) = delete;
  JGenericLog& operator=(const JGenericLog&) = delete;

  // Writes one expanded line; `file` is the record's file text ("???" when it had none).
  virtual void write(int level, const char* line, const char* file, int sourceLine) = 0;

  // Clears `busy`, resolves the escapes of `format` (backslash-n = CR LF, backslash-t = tab,
  // a backslash before any other character is dropped, a final backslash is kept) and splits
  // the filter strings at ';' into their pattern lists.
  void prepare();

  // Hands one record to this output; returns at once while the output is busy with another.
  void dispatch(int level, const char* message, const char* file, int line, const char* context,
                const JTraceableObject* traceable);

  // Expands `pattern`: %% %c %d %f %i %l %m %p %t %u %w (either case). On a single-line output
  // CR and LF of the message become blanks; otherwise CR LF is appended unless the expansion
  // ends with LF.
  static std::string formatLine(const std::string& pattern, const char* message, int line, const char* file,
                                const char* context, int level, bool singleLine, const char* id);

  // True when `text` matches an include pattern and no exclude pattern (case-sensitive).
  bool matchesFilters(const char* text) const;

  const bool singleLine;
  uint32_t levelMask = 0;
  std::string format = "%f(%l) : %c\t%m";
  std::string filterInclude = "*";
  std::string filterExclude;
  std::vector<WildcardPattern> includePatterns;
  std::vector<WildcardPattern> excludePatterns;
  bool busy = false;
};
