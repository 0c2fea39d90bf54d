// SiteCodeNames.h - the text names of the codes in a site description's records.
//
// Each function returns a new text (delete[]); every code without a name gives "Unknown".
#pragma once

#include <cstdint>
#include <string_view>

class JRPCSerialisation;

char* moduleTypeName(int32_t code);          // 1 "Video" .. 4 "Storage"
char* boardTypeName(int32_t code);           // 1 "Korvane1" .. 1001 "Stellane"
char* logicalDiskTypeName(int32_t code);     // 1 "Local Disk" .. 6 "Ramdisk"
char* physicalDiskStatusName(int32_t code);  // 1 "Ok" .. 10 "Lost communication"
char* networkAdapterTypeName(int32_t code);  // 1 "Ethernet 802.3" .. 9 "IEEE 1394"
char* duplexName(int32_t code);              // 0 "None", 1 "Auto", 2 "Full", 3 "Half"
char* audioPortStatusName(int32_t code);     // 0 "Idle", 1 "Input", 2 "Output"
char* audioCodecName(int32_t code);          // 1 "PCM", 2 "MP3"
char* audioInputName(int32_t code);          // 0 "Default", 1 "Line", 2 "Mic", 3 "SPDIF"
char* videoPortStatusName(int32_t code);     // 0 "Idle", 1 "Inactive", 2 "Active", 3 "Output"
char* smartStatusName(int32_t code);         // 1 "Ok", 2 "Predict failure"
char* smartAttributeTypeName(int32_t code);  // 0 "Prefailure", 1 "Advisory"

// Writes the name that `table` gives `code` as the text `member`.
void writeCodeName(JRPCSerialisation& s, std::string_view member, char* (*table)(int32_t), int32_t code);
