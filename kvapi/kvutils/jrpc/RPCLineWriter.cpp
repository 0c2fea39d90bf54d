// RPCLineWriter.cpp - request and answer lines.
#include "kvapi/kvutils/jrpc/RPCLineWriter.h"

#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jrpc/ParamListWriter.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"

namespace {

// Appends what `write` puts into at most `bound` characters.
template <class Write>
void appendWritten(std::string& line, size_t bound, Write write) {
  // The start is kept as an offset because resize can move the buffer; data() is therefore read
  // only after the line has grown.
  const size_t start = line.size();
  line.resize(start + bound);
  // Cuts off the unused part of the bound. For "f(" and a true boolean named a, the line grows
  // from 2 to 9 characters, "a=true" fills 6, and 8 remain. A writer that exceeded its bound would
  // write past the string.
  line.resize(start + write(line.data() + start));
}

}  // namespace

std::string requestFromChain(const char* function, const JVariant* chain) {
  std::string line = function;
  line += '(';
  // A null chain skips the writers, which take a reference and so need at least one value.
  if (chain) appendWritten(line, paramChainLength(*chain), [&](char* out) { return writeParamChain(*chain, out); });
  line += ')';
  return line;
}

std::string requestFromText(const char* function, const char* parameters) {
  return std::string(function) + '(' + parameters + ')';
}

std::string requestFromVector(const char* function, const std::vector<JVariant>& parameters) {
  std::string line = function;
  line += '(';
  for (size_t i = 0; i < parameters.size(); ++i) {
    // The comma depends on the position alone, so an element of type 0 leaves its place empty:
    // a=1, a type 0 value and b=2 give "f(a=1,,b=2)".
    if (i > 0) line += ',';
    appendWritten(line, paramLength(parameters[i]), [&](char* out) { return writeParam(parameters[i], out); });
  }
  line += ')';
  return line;
}

std::string okAnswer(const JParams& answer) {
  std::string line;
  appendOkAnswer(line, answer);
  return line;
}

void appendOkAnswer(std::string& line, const JParams& answer) {
  line += kRPCOkPrefix;
  appendWritten(line, answer.serialisedLength(), [&](char* out) { return answer.serialise(out, ','); });
}

std::string failedAnswer(const JError& error) {
  // One character more than the limit leaves room for the terminating zero.
  char text[kRPCFailedTextLimit + 1] = "";
  error.describe(text, sizeof text);
  return std::string(kRPCFailedPrefix) + text;
}
