// JRPCError.h - the errors of the RPC layer: missing parameter, type mismatch, protocol error
// and lost connection.
//
// Like every JError they are created with new at the throw site, thrown by pointer and deleted
// by the catcher. None of their constructors writes a log line. A server turns any of them into
// its "FAILED " answer with the describe text.
//
// Thread safety: an error belongs to one thread; describe may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvapi/kvutils/base/JError.h"

class JRPCError : public JError {
 public:
  static constexpr uint32_t kMissingParameter = 0;
  static constexpr uint32_t kTypeMismatch = 1;
  static constexpr uint32_t kProtocol = 2;
  static constexpr uint32_t kConnectionLost = 3;

  uint32_t kind;

 protected:
  JRPCError(uint32_t kind, const char* file, int line);
};

// Describes as "RPCMissingParameter: '<name>'".
class JRPCMissingParameterError : public JRPCError {
 public:
  JRPCMissingParameterError(std::string_view name, const char* file, int line);
  void describe(char* buffer, int size) const override;

  std::string name;
};

// Describes as "TypeMismatch for parameter '<name>' : wanted '<wanted>', actual '<actual>'",
// the numbers being JVariant type codes.
class JRPCTypeMismatchError : public JRPCError {
 public:
  JRPCTypeMismatchError(std::string_view name, int32_t wanted, int32_t actual, const char* file, int line);
  void describe(char* buffer, int size) const override;

  std::string name;
  int32_t wanted;
  int32_t actual;
};

// Codes of JRPCProtocolError. The message of -1 is the called function's name ("pong" for a
// keep-alive); the others have fixed messages (protocolErrorMessage).
inline constexpr int32_t kRPCBadAnswer = -1;             // no answer, or not "OK "/"FAILED "/"PONG"
inline constexpr int32_t kRPCFunctionNameSyntax = -2;    // no "(" after the name and its blanks
inline constexpr int32_t kRPCMissingFunctionName = -3;   // "(" with an empty name
inline constexpr int32_t kRPCUnknownFunction = -4;       // no handler of that name
inline constexpr int32_t kRPCParameterNameSyntax = -5;   // no "=" after a parameter name
inline constexpr int32_t kRPCMissingParameterName = -6;  // "=" with an empty name
inline constexpr int32_t kRPCUnterminatedString = -7;
inline constexpr int32_t kRPCBinaryBlockCharacter = -8;  // a character other than hex digits, ":", ".", ",", blanks
inline constexpr int32_t kRPCUnterminatedBinary = -9;
inline constexpr int32_t kRPCUnknownParameterType = -10;

// "function name syntax error", ..., "cannot determine parameter type" for -2 to -10; null for
// any other code.
const char* protocolErrorMessage(int32_t code);

// The characters of a protocol error's text that it keeps: more than any description shows.
inline constexpr size_t kRPCProtocolTextLimit = 4096;

// Describes as "ProtocolError: <message> '<text>'". A null text is "???", a null message
// "Unknown error". The text is cut to kRPCProtocolTextLimit characters when the error is made,
// so that an error about a long line does not copy it.
class JRPCProtocolError : public JRPCError {
 public:
  JRPCProtocolError(int32_t code, const char* text, const char* message, const char* file, int line);
  JRPCProtocolError(int32_t code, std::string_view text, const char* message, const char* file, int line);
  void describe(char* buffer, int size) const override;

  int32_t code;
  std::string text;
  std::string message;
};

// Describes as "Connection Lost".
class JRPCConnectionLostError : public JRPCError {
 public:
  JRPCConnectionLostError(const char* file, int line);
  void describe(char* buffer, int size) const override;
};
