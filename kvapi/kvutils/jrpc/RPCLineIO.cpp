// RPCLineIO.cpp - reading answers and keep-alives from a JLineIO.
#include "kvapi/kvutils/jrpc/RPCLineIO.h"

#include <cstring>

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/RPCAnswerReader.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"

// Turns the end of the stream into an exception, so a caller can use the returned line without a
// null test.
const char* readAnswerLine(JLineIO& io, const char* function) {
  const char* line = io.readLine();
  if (!line) throw new JRPCProtocolError(kRPCBadAnswer, nullptr, function, __FILE__, __LINE__);
  return line;
}

// A null line may be passed on here, because checkPong tests for it.
void readPong(JLineIO& io) { checkPong(io.readLine()); }

bool answerPing(JLineIO& io, const char* line) {
  // The whole line must match: "PING " with a trailing blank returns false and is left to the
  // caller.
  if (std::strcmp(line, kRPCPing) != 0) return false;
  io.writeLine(kRPCPong);
  return true;
}
