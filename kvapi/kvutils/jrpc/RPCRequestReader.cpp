// RPCRequestReader.cpp - the function name of a request line.
#include "kvapi/kvutils/jrpc/RPCRequestReader.h"

#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"

// Cuts a line in place without copying: "  add (a=1)" gives the function "add" and the parameters
// "a=1)". The line must therefore outlive the result.
RPCRequestLine splitRequestLine(const char* line) {
  const char* start = skipRPCBlanks(line);
  const char* end = start;
  while (isRPCFunctionNameChar(*end)) ++end;
  const char* open = skipRPCBlanks(end);
  // The missing "(" is tested first, so an empty line is a syntax error and only a line such as
  // "(a=1)" reports a missing name.
  const int32_t code = *open != '(' ? kRPCFunctionNameSyntax : end == start ? kRPCMissingFunctionName : 0;
  if (code != 0) throw new JRPCProtocolError(code, line, protocolErrorMessage(code), __FILE__, __LINE__);
  return {std::string_view(start, static_cast<size_t>(end - start)), open + 1};
}
