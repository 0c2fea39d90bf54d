// JGenericLog.cpp - output preparation, record dispatch and pattern expansion.
#include "kvapi/kvutils/base/JGenericLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/LevelNames.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/win32.h"

namespace {

// Decides whether a log output wants a record and expands its line pattern into the text to write.
// Preparation has to come first, as it resolves the pattern's escapes in place and builds the
// filter lists from their strings. Dispatch then tests the level, expands the pattern and passes
// the line to the subclass's write, holding the busy flag meanwhile so that a record logged during
// that write is dropped by this output. Dispatch does not consult the filters; they count only
// where matchesFilters is called.
std::string resolveEscapes(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '\\') {
      out += pattern[i];
    } else if (i + 1 == pattern.size()) {
      out += '\\';
    } else if (pattern[i + 1] == 'n') {
      out += "\r\n";
      // Skips the letter as well. In the fall-through case the index stays put and the next round
      // handles the character, so a\qb becomes aqb.
      ++i;
    } else if (pattern[i + 1] == 't') {
      out += '\t';
      ++i;
    }  // any other escaped character is kept and scanned on its own
  }
  return out;
}

std::vector<WildcardPattern> splitPatterns(const std::string& text) {
  std::vector<WildcardPattern> patterns;
  size_t start = 0;
  while (start <= text.size()) {
    // A missing ';' gives npos, which min turns into the end of the text. Empty pieces are
    // skipped: "a;;b" gives the two patterns a and b, and an empty text gives none.
    const size_t end = std::min(text.find(';', start), text.size());
    if (end > start) patterns.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return patterns;
}

bool matchesAny(const std::vector<WildcardPattern>& patterns, const char* text) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const WildcardPattern& p) { return p.matches(text); });
}

std::string localDateTime() {
  const JLocalSplitTime now(JTime::now());
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03d", now.month(), now.day(), now.year(), now.hour(),
                now.minute(), now.second(), now.microsecond() / 1000);
  return text;
}

std::string hostExecutable() {
  char path[256];
  // Module handle 0 stands for the executable of the process; a path longer than the buffer is
  // cut.
  GetModuleFileNameA(0, path, sizeof path);
  return path;
}

}  // namespace

JGenericLog::JGenericLog(bool singleLine) : singleLine(singleLine) {}

void JGenericLog::prepare() {
  busy = false;
  format = resolveEscapes(format);
  includePatterns = splitPatterns(filterInclude);
  excludePatterns = splitPatterns(filterExclude);
}

void JGenericLog::dispatch(int level, const char* message, const char* file, int line, const char* context,
                           const JTraceableObject* traceable) {
  if (busy) return;
  busy = true;
  const std::string fileText = file ? file : "???";
  std::string contextText = context ? context : "_undef_";
  // Drops a trailing " *" from the context, so "Open *" is logged as "Open".
  if (contextText.size() >= 2 && contextText.compare(contextText.size() - 2, 2, " *") == 0)
    contextText.resize(contextText.size() - 2);
  // Trace levels ignore levelMask: the traceable object's own mask decides, and without an object
  // or a mask the record is dropped.
  const bool enabled = level >= kFirstTraceLevel
                           ? traceable && traceable->getTraceMask() && (*traceable->getTraceMask() & levelBit(level))
                           : (levelMask & levelBit(level)) != 0;
  if (enabled) {
    const char* id = traceable ? traceable->getName().c_str() : "System";
    const std::string expanded =
        formatLine(format, message, line, fileText.c_str(), contextText.c_str(), level, singleLine, id);
    write(level, expanded.c_str(), fileText.c_str(), line);
  }
  busy = false;
}

std::string JGenericLog::formatLine(const std::string& pattern, const char* message, int line, const char* file,
                                    const char* context, int level, bool singleLine, const char* id) {
  std::string text = message;
  if (singleLine)
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
  std::string out;
  char number[32];
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    // The cast matters because tolower is undefined for negative char values.
    switch (std::tolower(static_cast<unsigned char>(pattern[i + 1]))) {
      case '%': out += '%'; break;
      case 'c': out += context; break;
      case 'd': out += localDateTime(); break;
      case 'f': out += file; break;
      case 'i': out += id; break;
      case 'l':
        std::snprintf(number, sizeof number, "%d", line);
        out += number;
        break;
      case 'm': out += text; break;
      case 'p':
        std::snprintf(number, sizeof number, "%u", GetCurrentProcessId());
        out += number;
        break;
      case 't':
        std::snprintf(number, sizeof number, "0x%.8x", GetCurrentThreadId());
        out += number;
        break;
      case 'u': out += hostExecutable(); break;
      case 'w': out += levelName(level); break;
      default: out += '%'; continue;  // both characters stay; scanning resumes after the '%'
    }
    ++i;
  }
  // The empty test protects back(). A pattern or message that already ends in LF gets no second
  // line break.
  if (!singleLine && (out.empty() || out.back() != '\n')) out += "\r\n";
  return out;
}

bool JGenericLog::matchesFilters(const char* text) const {
  // An empty include list matches nothing and so rejects every text, while an empty exclude list
  // rejects none.
  return matchesAny(includePatterns, text) && !matchesAny(excludePatterns, text);
}
