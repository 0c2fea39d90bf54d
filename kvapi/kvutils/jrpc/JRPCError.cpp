// JRPCError.cpp - the RPC errors' texts.
#include "kvapi/kvutils/jrpc/JRPCError.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Writes the pieces one after the other into `buffer`, cut to size - 1 characters and
// terminated; size 0 writes nothing.
void copyCut(char* buffer, int size, std::initializer_list<std::string_view> pieces) {
  if (size <= 0) return;
  const size_t room = static_cast<size_t>(size - 1);
  size_t used = 0;
  for (const std::string_view piece : pieces) {
    // used never exceeds room, so the unsigned subtraction cannot wrap. With size 10, the piece
    // "RPCMissingParameter: '" contributes "RPCMissin", and later pieces add nothing.
    const size_t length = std::min(piece.size(), room - used);
    std::memcpy(buffer + used, piece.data(), length);
    used += length;
  }
  buffer[used] = '\0';
}

// Indexed by distance from the first code, so entries must stay in descending code order without
// gaps.
constexpr const char* kProtocolMessages[] = {
    "function name syntax error",            // -2
    "missing function name",                 // -3
    "unknown function",                      // -4
    "parameter name syntax error",           // -5
    "missing parameter name",                // -6
    "unterminated quoted string",            // -7
    "unexpected character in binary block",  // -8
    "unterminated binary block",             // -9
    "cannot determine parameter type",       // -10
};

}  // namespace

JRPCError::JRPCError(uint32_t kind, const char* file, int line) : JError(file, line), kind(kind) {}

JRPCMissingParameterError::JRPCMissingParameterError(std::string_view name, const char* file, int line)
    : JRPCError(kMissingParameter, file, line), name(name) {}

void JRPCMissingParameterError::describe(char* buffer, int size) const {
  copyCut(buffer, size, {"RPCMissingParameter: '", name, "'"});
}

JRPCTypeMismatchError::JRPCTypeMismatchError(std::string_view name, int32_t wanted, int32_t actual, const char* file,
                                             int line)
    : JRPCError(kTypeMismatch, file, line), name(name), wanted(wanted), actual(actual) {}

void JRPCTypeMismatchError::describe(char* buffer, int size) const {
  // The std::to_string temporaries live until the end of this full expression, so the views on
  // them stay valid throughout copyCut.
  copyCut(buffer, size,
          {"TypeMismatch for parameter '", name, "' : wanted '", std::to_string(wanted), "', actual '",
           std::to_string(actual), "'"});
}

const char* protocolErrorMessage(int32_t code) {
  // Codes are negative and run downwards, so the first is the upper bound: -4 gives index -2 -
  // (-4) = 2, "unknown function", while 0 and -11 give null.
  if (code > kRPCFunctionNameSyntax || code < kRPCUnknownParameterType) return nullptr;
  return kProtocolMessages[kRPCFunctionNameSyntax - code];
}

// Null is replaced before the view is made, because a string_view cannot be built from a null
// pointer.
JRPCProtocolError::JRPCProtocolError(int32_t code, const char* text, const char* message, const char* file, int line)
    : JRPCProtocolError(code, std::string_view(text ? text : "???"), message, file, line) {}

JRPCProtocolError::JRPCProtocolError(int32_t code, std::string_view text, const char* message, const char* file,
                                     int line)
    : JRPCError(kProtocol, file, line),
      code(code),
      text(text.substr(0, kRPCProtocolTextLimit)),
      message(message ? message : "Unknown error") {}

// Shows the text as cut by the constructor, and copyCut may shorten the whole line again to fit
// the buffer.
void JRPCProtocolError::describe(char* buffer, int size) const {
  copyCut(buffer, size, {"ProtocolError: ", message, " '", text, "'"});
}

JRPCConnectionLostError::JRPCConnectionLostError(const char* file, int line) : JRPCError(kConnectionLost, file, line) {}

// The fixed text is cut as well: size 8 yields "Connect".
void JRPCConnectionLostError::describe(char* buffer, int size) const { copyCut(buffer, size, {"Connection Lost"}); }
