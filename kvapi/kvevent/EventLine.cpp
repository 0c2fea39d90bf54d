// EventLine.cpp - cutting the name and the data out of an event line.
#include "kvapi/kvevent/EventLine.h"

namespace {

constexpr std::string_view kEventPrefix = "EVENT \"";
constexpr std::string_view kDataMark = "DATA \"";

}  // namespace

ParsedEventLine parseEventLine(std::string_view line) {
  if (line.substr(0, kEventPrefix.size()) != kEventPrefix) return {EventLineKind::kNotEvent, {}, {}};
  const size_t nameStart = kEventPrefix.size();
  const size_t nameEnd = line.find('"', nameStart);
  if (nameEnd == std::string_view::npos) return {EventLineKind::kIncomplete, {}, {}};
  ParsedEventLine parsed{EventLineKind::kEvent, std::string(line.substr(nameStart, nameEnd - nameStart)), {}};
  const size_t mark = line.find(kDataMark, nameEnd);
  if (mark != std::string_view::npos) {
    const size_t dataStart = mark + kDataMark.size();
    const size_t lastQuote = line.rfind('"');
    // The last quote may be the one that opens the data: then the data is all that follows it.
    const size_t dataEnd = lastQuote >= dataStart ? lastQuote : line.size();
    parsed.data = std::string(line.substr(dataStart, dataEnd - dataStart));
  }
  return parsed;
}
