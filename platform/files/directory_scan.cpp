// directory_scan.cpp - the pattern matcher and the filtered listing of a directory stream.
#include "platform/files/directory_scan.h"

#include "platform/files/name_text.h"
#include "platform/registry/key_tree.h"

namespace kvfiles {
namespace {

// Both folded.
bool matchesFolded(std::u16string_view pattern, std::u16string_view name) {
  // Backtracks to the last '*' only: each '*' consumes the shortest run that lets the rest match.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  // For pattern "a*bc" and name "abbc", the star first takes nothing, 'c' then fails on the second
  // 'b', and the retry with the star taking one 'b' matches.
  while (n < name.size()) {
    // Tested before the literal comparison, since a Linux name may itself contain '*', which would
    // otherwise use up the wildcard as a plain character.
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      // starN grows with each retry, so the loop ends.
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matchesPattern(std::u16string_view pattern, std::u16string_view name) {
  return matchesFolded(foldName(pattern), foldName(name));
}

DirectoryScan::DirectoryScan(native::DirectoryStreamPtr stream, std::u16string_view pattern)
    : stream(std::move(stream)), foldedPattern(foldName(pattern)) {}

int DirectoryScan::next(std::u16string* name) {
  static constexpr std::u16string_view kDots[] = {u".", u".."};
  while (dotsListed < 2) {
    const std::u16string_view dots = kDots[dotsListed++];
    // The counter has already moved on, so a dot name the pattern rejects is not tried again.
    if (matchesFolded(foldedPattern, dots)) {
      *name = dots;
      return 1;
    }
  }
  for (;;) {
    std::string entry;
    const int rc = native::readDirectoryStream(*stream, &entry);
    if (rc <= 0) return rc;
    // The stream's own dot entries are dropped, or they would be listed twice.
    if (entry == "." || entry == ".." || !utf16FromUtf8(entry, name)) continue;
    // Only the comparison uses folded text; the caller gets the name's own spelling.
    if (matchesFolded(foldedPattern, foldName(*name))) return 1;
  }
}

void DirectoryScan::restart() {
  native::rewindDirectoryStream(*stream);
  dotsListed = 0;
}

}  // namespace kvfiles
