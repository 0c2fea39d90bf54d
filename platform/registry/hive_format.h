// hive_format.h - the text form of a key tree: the hive files and the files of RegSaveKeyW.
//
// UTF-8 lines ended by a line feed:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE]                       the top key: its name only
//   #lastwrite=01da2b3c4d5e6f70                the key's last write time, FILETIME in hex
//   @="default value"                          the default value (empty name)
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE]              every key beneath, parents first
//   #lastwrite=01da2b3c4d5e6f70
//   "Name"="text"                              REG_SZ: UTF-16 text with one terminating zero
//   "Count"=dword:0000002a                     REG_DWORD of 4 bytes
//   "Blob"=hex:01,ff                           REG_BINARY
//   "Path"=hex(2):25,00,00,00                  any other type (and an unterminated REG_SZ or a
//                                              REG_DWORD not of 4 bytes): type in hex, bytes
//
// Each key has one block: its key line, its time, its values in creation order, an empty line;
// sub-keys follow their parent in case-insensitive alphabetical order.
//
// Escapes: value names and strings are quoted and escape with a backslash, key names with a
// percent sign. The escape character doubled stands for itself, before a double quote for the
// quote, and followed by 'u' and four hex digits for one UTF-16 unit. The writer escapes the
// escape character, the double quote, units below 0x20, 0x7F and unpaired surrogates.
#pragma once

#include <string_view>

inline constexpr std::string_view kHiveHeader = "REGEDIT4";
inline constexpr std::string_view kLastWritePrefix = "#lastwrite=";
inline constexpr std::string_view kDwordPrefix = "dword:";
inline constexpr std::string_view kBinaryPrefix = "hex:";
inline constexpr std::string_view kTypedPrefix = "hex(";
inline constexpr char kDefaultValueName = '@';
inline constexpr char kCommentStart = ';';
inline constexpr char kStringEscape = '\\';
inline constexpr char kKeyNameEscape = '%';
inline constexpr char kUnitEscape = 'u';
inline constexpr char kPathSeparator = '\\';
