// BoardParameterControl.h - the board text control that the drivers' control operations share.
//
// Commands, for the driver's class name C: "C.source?" / "C.source=<n>" (video input),
// "C.format?" / "C.format=<n>" (the second format code is read; both codes are set),
// "C.enum?" (chip names in chip order, joined by ","), "C.<chip>.enum?" (the chip's parameter
// names) and "C.<chip>.<name>?" / "C.<chip>.<name>=<n>" (one parameter). Values are decimal. A
// chip is named exactly (length and characters). The parser's -3 and -5 pass through; every other
// failure (no such chip or parameter, a refused request, a set of "enum") answers -3. A list
// longer than the reply is cut at the reply's end, always terminated.
//
// Thread safety: keeps no state; a request is as safe as the driver's device calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KorvaneChannel;

// A family's way to its chips' parameters.
class BoardChipAccess {
 public:
  virtual ~BoardChipAccess() = default;
  // The chip names in chip order.
  virtual const std::vector<std::string>& chipNames() = 0;
  // Each answers false when the board refuses (the text control then answers -3).
  virtual bool readChipParameter(int32_t chip, const std::string& name, int32_t* value) = 0;
  virtual bool writeChipParameter(int32_t chip, const std::string& name, int32_t value) = 0;
  virtual bool listChipParameters(int32_t chip, std::vector<std::string>* names) = 0;
};

// Answers `command` for `className` on `channel`; `chips` null (first generation) leaves only
// "source" and "format". Returns 0 (a read's text in `reply`), -3 or -5.
int32_t boardTextControl(KorvaneChannel& channel, const char* className, BoardChipAccess* chips, const char* command,
                         char* reply, int32_t replyLength);

// Writes `names` joined by "," into `reply` (cut at its end, terminated).
void writeNameList(const std::vector<std::string>& names, char* reply, int32_t replyLength);
