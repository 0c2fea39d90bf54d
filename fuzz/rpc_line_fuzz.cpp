// rpc_line_fuzz.cpp - arbitrary lines into the RPC request-line, answer and parameter-list readers.
//
// Each input is one line as JLineIO hands it over (zero-terminated, so a zero byte ends it).
// Besides finding crashes, it checks that whatever the reader accepts is written back as text
// that reads back to the same names and, after one pass, the same text, and that no reader
// reports more characters than the line has.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/jrpc.h"

namespace {

// Doubles that are not finite are written as "inf" or "nan", which the reader rejects.
bool allFinite(const JParams& params) {
  for (const std::string& name : params.getNames()) {
    const JVariant* v = params.find(name, false);
    if (v && v->getType() == JVariant::kDouble && !std::isfinite(v->doubleValue())) return false;
  }
  return true;
}

void checkRoundTrip(const JParams& params) {
  if (!allFinite(params)) return;
  std::string text;
  params.toString(text, ',');
  JParams again;
  if (again.parse(text.c_str()) != text.size()) std::abort();
  std::string textAgain;
  again.toString(textAgain, ',');
  // Doubles are rounded to six digits once, and a whole one reads back as an integer ("%g" of
  // 1000.0 is 1000); after that the text is stable.
  JParams third;
  third.parse(textAgain.c_str());
  std::string textThird;
  third.toString(textThird, ',');
  if (textThird != textAgain || again.getNames() != params.getNames()) std::abort();
}

void readRequest(const char* line, size_t length) {
  try {
    const RPCRequestLine request = splitRequestLine(line);
    JParams params;
    const size_t consumed = params.parse(request.parameters);
    if (request.parameters + consumed > line + length) std::abort();
    checkRoundTrip(params);
  } catch (JError* error) {
    delete error;
  }
}

void readAnswer(const char* line) {
  try {
    std::unique_ptr<JParams> params(answerParams(line, "fuzz"));
    JRPCRemoteError errors(params.get());
  } catch (JError* error) {
    delete error;
  }
}

void readList(const char* line, size_t length) {
  JVariant first;
  try {
    if (JVariant::parseList(first, line) > length) std::abort();
  } catch (JError* error) {
    delete error;
    if (first.getType() != JVariant::kNone || first.getNext()) std::abort();
    return;
  }
  for (JVariant* v = first.getNext(); v;) {
    JVariant* next = v->getNext();
    delete v;
    v = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JLog::create(JLog::kSkipRegistry);  // a log without outputs: CATCH lines cost little
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const char* line = input.c_str();
  const size_t length = std::strlen(line);
  readRequest(line, length);
  readAnswer(line);
  readList(line, length);
  return 0;
}
