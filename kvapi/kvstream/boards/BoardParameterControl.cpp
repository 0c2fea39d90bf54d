// BoardParameterControl.cpp - the board text control shared by the drivers.
#include "kvapi/kvstream/boards/BoardParameterControl.h"

#include <cstdio>
#include <cstring>

#include "kvapi/kvstream/boards/KorvaneChannel.h"

namespace {

// Reads the leading decimal number and ignores what follows it, so "12ab" gives 12. Text with no
// number at its start, or empty text, answers false and leaves the value unset.
bool parseValue(const char* text, int32_t* value) { return std::sscanf(text, "%d", value) == 1; }

// Answers handled even with no room for a reply. A longer number is cut by snprintf, which still
// terminates it.
int32_t writeNumber(int32_t number, char* reply, int32_t replyLength) {
  if (replyLength > 0) std::snprintf(reply, static_cast<size_t>(replyLength), "%d", number);
  return kVideoCtlHandled;
}

// "<chip>.enum" and "<chip>.<name>".
int32_t chipControl(BoardChipAccess& chips, const char* parameter, const char* value, char* reply,
                    int32_t replyLength) {
  // The first dot splits chip from parameter, so "a.b.c" means chip "a" and parameter "b.c".
  const char* dot = std::strchr(parameter, '.');
  if (dot == nullptr) return kVideoCtlUnknown;
  const std::string chipName(parameter, dot);
  const std::string name(dot + 1);
  const std::vector<std::string>& names = chips.chipNames();
  for (size_t chip = 0; chip < names.size(); ++chip) {
    // Every path below this test returns, so the first chip with the name decides. Its position in
    // the list is the index that the access calls take.
    if (names[chip] != chipName) continue;
    const int32_t index = static_cast<int32_t>(chip);
    if (name == "enum") {
      std::vector<std::string> parameters;
      if (value != nullptr || !chips.listChipParameters(index, &parameters)) return kVideoCtlUnknown;
      writeNameList(parameters, reply, replyLength);
      return kVideoCtlHandled;
    }
    if (value != nullptr) {
      int32_t number;
      if (!parseValue(value, &number) || !chips.writeChipParameter(index, name, number)) return kVideoCtlUnknown;
      return kVideoCtlHandled;
    }
    int32_t number = 0;
    if (!chips.readChipParameter(index, name, &number)) return kVideoCtlUnknown;
    return writeNumber(number, reply, replyLength);
  }
  return kVideoCtlUnknown;
}

}  // namespace

int32_t boardTextControl(KorvaneChannel& channel, const char* className, BoardChipAccess* chips, const char* command,
                         char* reply, int32_t replyLength) {
  char work[VideoCtl::kWorkSize];
  char* value = nullptr;
  const int32_t parsed = VideoCtl::parse(command, className, work, &value);
  if (parsed < 0) return parsed;
  const std::string parameter(work);
  if (parameter == "source") {
    if (value == nullptr) return writeNumber(channel.getSource(), reply, replyLength);
    int32_t input;
    if (!parseValue(value, &input)) return kVideoCtlUnknown;
    channel.setSource(input);
    return kVideoCtlHandled;
  }
  if (parameter == "format") {
    if (value == nullptr) {
      uint32_t code = 0;
      // Both outputs share one variable, so a read yields a single code; the set below passes its
      // one number for both codes in the same way.
      channel.getVideoFormat(&code, &code);
      return writeNumber(static_cast<int32_t>(code), reply, replyLength);
    }
    int32_t code;
    if (!parseValue(value, &code)) return kVideoCtlUnknown;
    channel.setVideoFormat(static_cast<uint32_t>(code), static_cast<uint32_t>(code));
    return kVideoCtlHandled;
  }
  // Tested only after "source" and "format", which need no chip access and must work without it.
  if (chips == nullptr) return kVideoCtlUnknown;
  if (parameter == "enum") {
    if (value != nullptr) return kVideoCtlUnknown;
    writeNameList(chips->chipNames(), reply, replyLength);
    return kVideoCtlHandled;
  }
  return chipControl(*chips, work, value, reply, replyLength);
}

void writeNameList(const std::vector<std::string>& names, char* reply, int32_t replyLength) {
  if (replyLength <= 0) return;
  int32_t position = 0;
  reply[0] = '\0';
  for (size_t i = 0; i < names.size(); ++i) {
    // The comma is added only if a byte is left for the terminator.
    if (i != 0 && position < replyLength - 1) reply[position++] = ',';
    const int32_t room = replyLength - position;
    if (room <= 0) break;
    const int written = std::snprintf(reply + position, static_cast<size_t>(room), "%s", names[i].c_str());
    // snprintf returns the full length even when it cut the text, so after a cut the position
    // moves only to the terminator. With a reply of 8 bytes, "alpha" and "beta" give position 5,
    // then 6 after the comma; room is 2, written is 4, so the position becomes 7 and the reply is
    // "alpha,b".
    position += written < room ? written : room - 1;
  }
  reply[position < replyLength ? position : replyLength - 1] = '\0';
}
