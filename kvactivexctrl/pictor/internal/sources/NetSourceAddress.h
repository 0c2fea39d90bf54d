// NetSourceAddress.h - the server host and port of a network part's address, and its protocol.
//
// The address is "<scheme>://<host>:<port>" with a three-letter scheme, possibly followed by
// more text (",<audio port>" or ",<second address>") that the address parser reads itself.
// Rejects: an address without a ':' after the host other than a last character (JTextError*
// "Vous devez spécifier un port !"), a port that does not start with digits, is 0 or is above
// 65535 (JTextError* "Port invalide !"); both are thrown in the quiet form, which the address
// parser reports as error 100.
//
// Thread safety: functions of their arguments only.
#pragma once

#include <cstdint>
#include <string>

struct NetSourceAddress {
  std::string host;
  int32_t port = 0;
};

// Where a trailing ':' is reported: the audio part writes "Port not found.\n" to the debugger
// output, the video part "Port not found\n" to the process log at the debug level.
enum class TrailingColonReport { Debugger, Log };

NetSourceAddress parseNetSourceAddress(const char* url, TrailingColonReport report);

// The part's protocol (KV_SP_UDP, KV_SP_SVC, KV_SP_IPM) for address code 1, 2 or 4; 0 otherwise.
int32_t netSourceProtocol(int32_t addressCode);
