// RPCLineFormat.h - the words and character classes of the RPC line protocol.
//
// Every message is one line of 8-bit text. A request is a function name, "(", a parameter list
// and ")"; an answer is "OK " and a parameter list, or "FAILED " and an error text; "PING" is a
// keep-alive, answered "PONG". Bytes of 0x80 and above pass unchanged and count as name
// characters, so UTF-8 names and texts travel as they are.
//
// Thread safety: constants and pure functions only.
#pragma once

#include <cstddef>

inline constexpr char kRPCOkPrefix[] = "OK ";
inline constexpr char kRPCFailedPrefix[] = "FAILED ";
inline constexpr char kRPCPing[] = "PING";
inline constexpr char kRPCPong[] = "PONG";
// The longest error text after "FAILED ".
inline constexpr size_t kRPCFailedTextLimit = 504;

// A blank is a space or a tab, nothing else.
constexpr bool isRPCBlank(char c) { return c == ' ' || c == '\t'; }

// Function names: digits, letters, "_" and the bytes 0x80 to 0xFF.
constexpr bool isRPCFunctionNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}

// Parameter names: the function name characters and ".", "[" and "]".
constexpr bool isRPCParamNameChar(char c) { return isRPCFunctionNameChar(c) || c == '.' || c == '[' || c == ']'; }

// Returns the first character at or after `p` that is not a blank.
constexpr const char* skipRPCBlanks(const char* p) {
  while (isRPCBlank(*p)) ++p;
  return p;
}
