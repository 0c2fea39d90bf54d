// ServerOptions.cpp - the command-line parser.
#include "tools/kvvideoserver/ServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace kvvideoserver {

namespace {

// Turns the argument list into options, one name and value pair at a time, with a small reader for
// each kind of value that needs checking. The readers accept a value only if the whole text is
// used up, so "80x" is no port. The parser stops at the first bad argument and names it in the
// error text. Options are written as they are read, so after a failure they may be partly changed.
bool readPort(std::string_view text, uint16_t& port) {
  unsigned value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool isMulticastGroup(std::string_view text) {
  unsigned parts[4];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int k = 0; k < 4; ++k) {
    // The end is tested before the character is read, as the view need not be followed by a
    // terminator.
    if (k > 0 && (at == end || *at++ != '.')) return false;
    const auto [next, status] = std::from_chars(at, end, parts[k]);
    if (status != std::errc() || parts[k] > 255) return false;
    at = next;
  }
  // Text left after the fourth number is refused, as in "239.1.2.3.4".
  return at == end && parts[0] >= 224 && parts[0] <= 239;
}

bool readGroup(std::string_view text, ServerOptions& options) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !isMulticastGroup(text.substr(0, colon))) return false;
  // The group is stored before the port is checked, so a bad port still leaves the new group in
  // the options.
  options.group = std::string(text.substr(0, colon));
  return readPort(text.substr(colon + 1), options.groupPort);
}

bool readRate(const std::string& text, double& rate) {
  char* end = nullptr;
  rate = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the terminator as it does after a
  // full number. A NaN fails both comparisons and is refused.
  return !text.empty() && *end == '\0' && rate >= 1 && rate <= 1000;
}

}  // namespace

bool parseServerOptions(int argc, const char* const* argv, ServerOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name != "--port" && name != "--multicast" && name != "--standard" && name != "--rate" && name != "--file" &&
        name != "--audio") {
      error = std::string(name) + ": unknown option";
      return false;
    }
    // Checked after the name, so an unknown option at the end of the line is reported as unknown,
    // not as lacking a value.
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return false;
    }
    // The next argument is taken as the value whatever it looks like, even if it begins with two
    // dashes. A repeated option overwrites the earlier value.
    const std::string value = argv[++i];
    bool good = true;
    if (name == "--port")
      good = readPort(value, options.port);
    else if (name == "--multicast")
      good = readGroup(value, options);
    else if (name == "--standard") {
      good = value == "pal" || value == "ntsc";
      options.ntsc = value == "ntsc";
    } else if (name == "--rate")
      good = readRate(value, options.rate);
    else if (name == "--file")
      options.file = value;
    else
      options.audio = value;
    if (!good) {
      error = std::string(name) + ": bad value \"" + value + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace kvvideoserver
