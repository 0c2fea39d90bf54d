// ChildCommandLine.h - the command line that starts a child program.
//
// The system splits a command line at blanks (space, tab) outside double-quoted runs and drops
// the quotes; it has no escape character. So a text that holds a blank, or is empty, is enclosed
// in double quotes, and a text that holds a double quote cannot be passed on at all: it would
// change how the line splits, and with it which arguments the child sees.
//
// Thread safety: reentrant.
#pragma once

#include <string>

// The program, then each argument from the second element of the null-terminated `arguments`
// on (the first stands for the program), each after one blank. Raises JSysError
// ERROR_INVALID_PARAMETER (87) "CreateProcess" for a text that holds a double quote.
std::string buildCommandLine(const char* program, const char* const* arguments);
