// RPCAnswerReader.cpp - "OK ", "FAILED " and "PONG" as the client reads them.
#include "kvapi/kvutils/jrpc/RPCAnswerReader.h"

#include <cstring>
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"

namespace {

// The array's size counts its terminating zero, so one is taken off: 3 for "OK ", used both to
// compare the prefix and to skip it.
constexpr size_t kOkLength = sizeof kRPCOkPrefix - 1;

[[noreturn]] void throwBadAnswer(const char* message) {
  throw new JRPCProtocolError(kRPCBadAnswer, nullptr, message, __FILE__, __LINE__);
}

// The text after "OK "; throws for every other answer.
const char* okText(const char* line, const char* function) {
  if (line && std::strncmp(line, kRPCOkPrefix, kOkLength) == 0) return line + kOkLength;
  // The blank is part of the compared prefix, so "FAILED" alone is a bad answer and not an error
  // text.
  if (line && std::strncmp(line, kRPCFailedPrefix, sizeof kRPCFailedPrefix - 1) == 0)
    throw new JTextError(line, __FILE__, __LINE__);
  throwBadAnswer(function);
}

}  // namespace

char* answerText(const char* line, const char* function) {
  const char* text = okText(line, function);
  const size_t length = std::strlen(text);
  // The extra character takes the terminating zero, so an empty parameter list still yields a
  // valid one-byte string.
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

JParams* answerParams(const char* line, const char* function) {
  const char* text = okText(line, function);
  // The unique_ptr deletes the half-filled JParams when parse throws; release gives it to the
  // caller only after a complete parse.
  auto params = std::make_unique<JParams>();
  params->parse(text);
  return params.release();
}

void checkPong(const char* line) {
  // Null is tested first because strcmp needs a string.
  if (!line || std::strcmp(line, kRPCPong) != 0) throwBadAnswer("pong");
}
