// SiteCodeNames.cpp - the name tables.
#include "kvapi/kvutils/sysinfo/SiteCodeNames.h"

#include <cstring>
#include <initializer_list>

#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

namespace {

// Turns the numeric codes of site records into texts. Each public name function holds its own
// small table and passes it to nameOf, which looks the code up and returns a heap copy that the
// caller owns. writeCodeName joins such a function to an RPC write and frees the copy itself, so
// record classes need not handle the memory.
struct CodeName {
  int32_t code;
  const char* name;
};

// Compares the code with every row, so rows may stand in any order and codes may have gaps; if a
// code were listed twice, the last row would win. The result is a new[] copy even for "Unknown",
// so callers free it without checking which case they got.
char* nameOf(int32_t code, std::initializer_list<CodeName> table) {
  const char* name = "Unknown";
  for (const CodeName& row : table)
    if (row.code == code) name = row.name;
  // One byte more than the length, for the terminator: "PCM" needs 4.
  char* text = new char[std::strlen(name) + 1];
  std::strcpy(text, name);
  return text;
}

}  // namespace

char* moduleTypeName(int32_t code) {
  return nameOf(code, {{1, "Video"}, {2, "Audio"}, {3, "Audio/Video"}, {4, "Storage"}});
}

// The codes jump from 4 to 101 and 1001, so a lookup by position would not work here.
char* boardTypeName(int32_t code) {
  return nameOf(
      code,
      {{1, "Korvane1"}, {2, "Korvane2"}, {3, "Didozira"}, {4, "Halyard"}, {101, "Hard Drive"}, {1001, "Stellane"}});
}

char* logicalDiskTypeName(int32_t code) {
  return nameOf(
      code,
      {{1, "Local Disk"}, {2, "Removable Disk"}, {3, "External RAID"}, {4, "Network"}, {5, "CD-ROM"}, {6, "Ramdisk"}});
}

char* physicalDiskStatusName(int32_t code) {
  return nameOf(code, {{1, "Ok"},
                       {2, "Pred Fail"},
                       {3, "Error"},
                       {4, "Degraded"},
                       {5, "Starting"},
                       {6, "Stopping"},
                       {7, "Stressed"},
                       {8, "Non recover"},
                       {9, "No contact"},
                       {10, "Lost communication"}});
}

char* networkAdapterTypeName(int32_t code) {
  return nameOf(code, {{1, "Ethernet 802.3"},
                       {2, "Tokenring 802.5"},
                       {3, "FDDI"},
                       {4, "WAN"},
                       {5, "LocalTalk"},
                       {6, "ATM"},
                       {7, "Wireless"},
                       {8, "Infrared"},
                       {9, "IEEE 1394"}});
}

// Code 0 is a real entry here, while in tables that start at 1, such as audioCodecName, 0 gives
// "Unknown".
char* duplexName(int32_t code) { return nameOf(code, {{0, "None"}, {1, "Auto"}, {2, "Full"}, {3, "Half"}}); }

char* audioPortStatusName(int32_t code) { return nameOf(code, {{0, "Idle"}, {1, "Input"}, {2, "Output"}}); }

char* audioCodecName(int32_t code) { return nameOf(code, {{1, "PCM"}, {2, "MP3"}}); }

char* audioInputName(int32_t code) { return nameOf(code, {{0, "Default"}, {1, "Line"}, {2, "Mic"}, {3, "SPDIF"}}); }

char* videoPortStatusName(int32_t code) {
  return nameOf(code, {{0, "Idle"}, {1, "Inactive"}, {2, "Active"}, {3, "Output"}});
}

char* smartStatusName(int32_t code) { return nameOf(code, {{1, "Ok"}, {2, "Predict failure"}}); }

char* smartAttributeTypeName(int32_t code) { return nameOf(code, {{0, "Prefailure"}, {1, "Advisory"}}); }

// The function passed as `table` must return new[] memory, as all name functions above do; one
// that returned a literal would break the delete[]. The text is freed only after writeString has
// returned.
void writeCodeName(JRPCSerialisation& s, std::string_view member, char* (*table)(int32_t), int32_t code) {
  char* name = table(code);
  s.writeString(member, name);
  delete[] name;
}
