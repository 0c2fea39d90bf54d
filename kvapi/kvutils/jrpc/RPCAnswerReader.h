// RPCAnswerReader.h - reads the server's answer lines on the client side.
//
// An answer is "OK " and a parameter list (possibly empty: the line is then "OK " alone), or
// "FAILED " and an error text; the keep-alive "PING" is answered exactly "PONG".
//
// Rejected:
//   "FAILED " lines: JTextError holding the whole line, "FAILED " included, cut to 255 characters
//   no line (null) and any other line: JRPCProtocolError -1 with the function's name as message
//     ("pong" for the keep-alive) and "???" as text
//   syntax errors in an "OK " parameter list: the JRPCProtocolError of ParamListReader.h
// None of these says anything about the link: the connection stays usable.
//
// Thread safety: reentrant.
#pragma once

class JParams;

// A new copy of the text after "OK " (freed with delete[]).
char* answerText(const char* line, const char* function);
// A new JParams read from the text after "OK ", owned by the caller.
JParams* answerParams(const char* line, const char* function);
// Returns when `line` is exactly "PONG".
void checkPong(const char* line);
