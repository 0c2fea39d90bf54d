// HardSourceAddress.cpp - reading board video and sound-card address parameters.
#include "kvactivexctrl/pictor/internal/sources/HardSourceAddress.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"

namespace {

// Turns the bracketed part of a board address into checked numbers. Both parsers find the scheme
// and the bracket after it, then move a cursor through the text: a call to field cuts the text up
// to its separator and leaves the cursor behind it, so the calls must stay in the order of the
// address. Failed checks end in one throwing helper, so a caller gets either complete parameters
// or an exception.
constexpr const char* kFile = "kvactivexctrl\\pictor\\HardSourceAddress";
constexpr const char* kVideoScheme = "pci://video:";
constexpr const char* kAudioScheme = "pci://audio:";

[[noreturn]] void invalid() { throw new JTextError("Invalid params", kFile, __LINE__); }

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The text from `from` up to `separator` (which must follow); `from` moves past the separator.
// With `limit`, a field of more than `limit` characters is refused.
std::string field(const char*& from, char separator, size_t limit = 0) {
  const char* const end = std::strchr(from, separator);
  if (end == nullptr) invalid();
  const size_t length = static_cast<size_t>(end - from);
  if (limit != 0 && length > limit) invalid();
  std::string text(from, length);
  from = end + 1;
  return text;
}

// A decimal number of 1 to 9 digits.
int32_t number(const std::string& text) {
  // Nine digits hold the value to 999999999, so the multiplication below cannot overflow int32_t.
  if (text.empty() || text.size() > 9) invalid();
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') invalid();
    value = value * 10 + (c - '0');
  }
  return value;
}

// The parameters after the first "[" that follows `scheme`.
const char* bracketAfter(const char* url, const char* scheme) {
  const char* start = url ? std::strstr(url, scheme) : nullptr;
  if (start == nullptr) invalid();
  const char* open = std::strchr(start + std::strlen(scheme), '[');
  if (open == nullptr) invalid();
  // Points at the bracket itself: callers add 1 to reach the first parameter, and the sound-card
  // parser also needs the position as the end of the device text.
  return open;
}

}  // namespace

BoardVideoParams parseBoardVideoParams(const char* url, uint32_t (*lookupStandard)(const char* name)) {
  const char* at = bracketAfter(url, kVideoScheme) + 1;
  const std::string standardName = field(at, ',');
  const std::string input = lower(field(at, ','));
  const std::string mode = lower(field(at, ':'));
  const std::string value = field(at, ']');
  BoardVideoParams params{lookupStandard(standardName.c_str()), 0, -1, -1};
  if (params.standard == 0) invalid();
  if (input == "s_video" || input == "y/c")
    params.input = 0;
  else if (input == "composite")
    params.input = 1;
  else
    invalid();
  const int32_t amount = number(value);
  // number accepts digits alone, so the amount cannot be negative and "ubr" needs just an upper
  // bound. "ubr:80" sets quality to 80 and leaves bandwidth at -1; "cbr:4" throws.
  if (mode == "ubr" && amount <= 100)
    params.quality = amount;
  else if (mode == "cbr" && amount >= 5 && amount <= 128)
    params.bandwidth = amount;
  else
    invalid();
  return params;
}

SoundCardParams parseSoundCardParams(const char* url) {
  const char* open = bracketAfter(url, kAudioScheme);
  // bracketAfter has already thrown for a null address or a missing scheme, so this second search
  // cannot return null.
  const char* deviceStart = std::strstr(url, kAudioScheme) + std::strlen(kAudioScheme);
  SoundCardParams params;
  params.deviceText.assign(deviceStart, static_cast<size_t>(open - deviceStart));
  if (params.deviceText.size() > 3) invalid();
  // An empty device text means device 0. Otherwise at most three digits remain, which fit
  // uint16_t.
  params.device = static_cast<uint16_t>(params.deviceText.empty() ? 0 : number(params.deviceText));
  const char* at = open + 1;
  const int32_t rate = number(field(at, ',', 7));
  static constexpr int32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  if (std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates)) invalid();
  const int32_t bits = number(field(at, ',', 3));
  if (bits != 8 && bits != 16) invalid();
  const int32_t channels = number(field(at, ',', 3));
  if (channels != 1 && channels != 2) invalid();
  // Four characters allow up to 9999, which is cut to 4096; clearing the lowest bit then makes the
  // value even, so 1025 becomes 1024.
  const int32_t chunk = std::min(number(field(at, ']', 4)), 4096) & ~1;
  params.sampleRate = static_cast<uint32_t>(rate);
  params.bits = static_cast<uint16_t>(bits);
  params.channels = static_cast<uint16_t>(channels);
  params.chunk = static_cast<uint16_t>(chunk);
  return params;
}
