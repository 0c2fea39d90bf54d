// SourceAddress.h - the syntax of source addresses: which parts an address names and at which
// part addresses.
//
// Forms (schemes without regard to case): "file://" path; "pci://audio:" dev "[" 4 fields "]";
// "pci://video:" board "[" 3 fields "]"; "pci://audiovideo:" dev "[" 4 fields "]" + one
// character + board "[" 3 fields "]"; "jstream://" video [ "," audio ]; "udp://", "svc://",
// "svu://", "ipm://" + host ":" port [ "," port | "," second address ], or host ":," port for
// audio alone. The parser checks the shape only; the parts check their own fields (ports,
// standards, audio settings). Rejected (kInvalid): any other scheme or "pci://" kind, a network
// address without ":" after the host, an audio-only or second-port form under "svu://". Marked
// malformed: board addresses without their brackets, or whose "," "[" "]" counts differ from
// the form's (audio 5, video two commas in the last brackets, audio and video 4 + 4).
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <string>

enum class AddressKind { kInvalid, kFile, kBoardAudio, kBoardVideo, kBoardAudioVideo, kRaw, kNetwork };

struct SourceAddress {
  AddressKind kind = AddressKind::kInvalid;
  // Board forms: the shape is wrong (reported after the sound and board checks).
  bool malformed = false;
  // Board video forms: the board number (decimal, cut to 16 bits).
  int16_t boardNumber = 0;
  // The part addresses; empty when the address names no such part.
  std::string audioUrl;
  std::string videoUrl;
  // Network forms: the transport code of each part (1 udp, 2 svc and svu, 4 ipm).
  int32_t audioCode = 0;
  int32_t videoCode = 0;
  // "jstream://" forms: the texts after the scheme; `rawAudio` holds whether a "," was given.
  std::string rawVideoText;
  std::string rawAudioText;
  bool rawAudio = false;
};

// The parts `address` names. kInvalid for an unknown scheme and for a malformed network form.
SourceAddress parseSourceAddress(const char* address);
// 1 udp, 2 svc, 2 svu, 4 ipm for an address beginning with that scheme (any case), else 0.
int32_t networkAddressCode(const char* address);
