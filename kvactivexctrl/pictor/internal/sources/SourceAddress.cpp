// SourceAddress.cpp - the syntax of source addresses.
#include "kvactivexctrl/pictor/internal/sources/SourceAddress.h"

#include <cstdlib>
#include <cstring>

#include "kvactivexctrl/pictor/internal/sources/SourceAddressText.h"

namespace {

// Sorts a source address by its scheme and splits it into the separate audio and video addresses
// of its parts. parseSourceAddress picks the parser for the scheme family, and the parsers fill
// one shared result. Board addresses are checked for shape by counting commas and brackets, with
// malformed set on a mismatch; the values inside the brackets are not examined here. An address
// with no known scheme comes back as a default result.
constexpr char kAudio[] = "pci://audio:";
constexpr char kVideo[] = "pci://video:";
constexpr char kAudioVideo[] = "pci://audiovideo:";

size_t countOf(const std::string& text, const char* characters) {
  size_t n = 0;
  // strchr also finds the terminator of the character set, hence the extra test that keeps a null
  // character from counting.
  for (char c : text)
    if (std::strchr(characters, c) && c != '\0') ++n;
  return n;
}

// Text that does not start with a number gives 0, and anything after the digits is ignored.
int16_t boardNumberOf(const std::string& text) { return static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10)); }

// "pci://video:" + rest: board number before the first "[", a "[" present, "]" at the end and
// exactly two commas inside the last brackets.
void parseBoardVideo(const std::string& address, SourceAddress& out) {
  out.kind = AddressKind::kBoardVideo;
  out.videoUrl = address;
  const std::string rest = address.substr(sizeof kVideo - 1);
  const size_t open = rest.find('[');
  if (open == std::string::npos || rest.empty() || rest.back() != ']') {
    out.malformed = true;
    return;
  }
  out.boardNumber = boardNumberOf(rest.substr(0, open));
  const size_t lastOpen = rest.rfind('[');
  // The text ends with "]", so the last "[" is at least one place before it and the length cannot
  // wrap below zero. "1[pal_bghi,composite,ubr:80]" has two commas and passes.
  out.malformed = countOf(rest.substr(lastOpen + 1, rest.size() - lastOpen - 2), ",") != 2;
}

void parseBoardAudioVideo(const std::string& address, SourceAddress& out) {
  out.kind = AddressKind::kBoardAudioVideo;
  const std::string rest = address.substr(sizeof kAudioVideo - 1);
  const size_t close = rest.find(']');
  // Three commas and one "[" make 4, as in "0[44100,16,2,1024]". Some text must also follow the
  // "]", which keeps the substr at close + 2 within range.
  if (close == std::string::npos || countOf(rest.substr(0, close), ",[") != 4 || close + 1 >= rest.size()) {
    out.malformed = true;
    return;
  }
  out.audioUrl = kAudio + rest.substr(0, close + 1);
  // Skips the "]" and the one separator character behind it, whatever that character is.
  const std::string video = rest.substr(close + 2);
  out.videoUrl = kVideo + video;
  const size_t open = video.find('[');
  // Two commas and two brackets make 4; a "[" at position 0 means the board number is missing.
  out.malformed = open == std::string::npos || open == 0 || countOf(video, ",[]") != 4;
  if (!out.malformed) out.boardNumber = boardNumberOf(video.substr(0, open));
}

void parseBoard(const std::string& address, SourceAddress& out) {
  if (startsWithNoCase(address.c_str(), kAudioVideo)) {
    parseBoardAudioVideo(address, out);
  } else if (startsWithNoCase(address.c_str(), kAudio)) {
    out.kind = AddressKind::kBoardAudio;
    out.audioUrl = address;
    out.malformed = countOf(address.substr(sizeof kAudio - 1), ",[]") != 5;
  } else if (startsWithNoCase(address.c_str(), kVideo)) {
    parseBoardVideo(address, out);
  }
}

void parseRaw(const std::string& address, SourceAddress& out) {
  out.kind = AddressKind::kRaw;
  const std::string rest = address.substr(10);
  const size_t comma = rest.find(',');
  out.rawAudio = comma != std::string::npos;
  // Without a comma the position is npos and substr takes the whole rest. "12,34" gives video "12"
  // and audio "34".
  out.rawVideoText = rest.substr(0, comma);
  if (out.rawAudio) out.rawAudioText = rest.substr(comma + 1);
}

void parseNetwork(const std::string& address, SourceAddress& out) {
  const int32_t code = networkAddressCode(address.c_str());
  const bool svu = startsWithNoCase(address.c_str(), "svu://");
  const size_t colon = address.find(':', 6);
  if (colon == std::string::npos) return;
  const std::string after = address.substr(colon + 1);
  const std::string head = address.substr(0, colon + 1);  // scheme, host and ":"
  if (!after.empty() && after[0] == ',') {
    if (svu) return;
    out.kind = AddressKind::kNetwork;
    out.audioUrl = head + after.substr(1);
    out.audioCode = code;
    return;
  }
  out.kind = AddressKind::kNetwork;
  const size_t comma = after.find(',');
  if (comma == std::string::npos) {
    out.videoUrl = address;
    out.videoCode = code;
    return;
  }
  out.videoUrl = head + after.substr(0, comma);
  out.videoCode = code;
  const std::string second = after.substr(comma + 1);
  const char* s = second.c_str();
  // A full second address brings its own host and scheme, so its code is taken from it and may
  // differ from the video code.
  if (startsWithNoCase(s, "udp://") || startsWithNoCase(s, "svc://") || startsWithNoCase(s, "ipm://")) {
    out.audioUrl = second;
    out.audioCode = networkAddressCode(s);
  } else if (svu) {
    // Drops the video half filled in above, so an svu address with a bare audio port is refused as
    // a whole.
    out = SourceAddress();
  } else {
    out.audioUrl = head + second;
    out.audioCode = code;
  }
}

}  // namespace

int32_t networkAddressCode(const char* address) {
  if (startsWithNoCase(address, "udp://")) return 1;
  if (startsWithNoCase(address, "svc://") || startsWithNoCase(address, "svu://")) return 2;
  if (startsWithNoCase(address, "ipm://")) return 4;
  return 0;
}

SourceAddress parseSourceAddress(const char* text) {
  SourceAddress out;
  const std::string address = text ? text : "";
  if (startsWithNoCase(text, "file://")) {
    out.kind = AddressKind::kFile;
    out.audioUrl = out.videoUrl = address;
  } else if (startsWithNoCase(text, "pci://")) {
    parseBoard(address, out);
  } else if (startsWithNoCase(text, "jstream://")) {
    parseRaw(address, out);
  } else if (networkAddressCode(text) != 0) {
    parseNetwork(address, out);
  }
  return out;
}
