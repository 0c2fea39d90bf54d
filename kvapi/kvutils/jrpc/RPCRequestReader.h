// RPCRequestReader.h - splits an RPC request line into its function name and parameter list.
//
// A request line is optional blanks, the function name (digits, letters, "_", bytes 0x80 to
// 0xFF), optional blanks, "(" and the parameter list, which JParams::parse reads. What follows
// the list, the closing ")" included, is not checked, so a line without it is accepted.
//
// Rejected, each as a JRPCProtocolError with the line as text (cut as JRPCError.h says):
//   -2 no "(" after the name and its blanks: an empty line, a blank inside the name, any
//      character outside the name characters (so also "PING" sent as a request)
//   -3 "(" with an empty name
// Reading never looks past the line's terminating zero.
//
// Thread safety: reentrant.
#pragma once

#include <string_view>

struct RPCRequestLine {
  std::string_view function;  // inside the line
  const char* parameters;     // the first character after "("
};

// REQUIRES: `line` is zero-terminated; the result points into it.
RPCRequestLine splitRequestLine(const char* line);
