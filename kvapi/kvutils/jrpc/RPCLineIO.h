// RPCLineIO.h - the protocol's line exchanges over a JLineIO: answers and keep-alives.
//
// The socket's JTimeoutError and JSysError pass through every call unchanged.
//
// Thread safety: as JLineIO; one thread at a time.
#pragma once

class JLineIO;

// The next line, valid until the next read on `io`. The end of the stream (no line) throws
// JRPCProtocolError -1 with `function` as message and "???" as text.
const char* readAnswerLine(JLineIO& io, const char* function);
// Reads the keep-alive answer: anything but exactly "PONG", and the end of the stream, throw
// JRPCProtocolError -1 with the message "pong".
void readPong(JLineIO& io);
// Server side: when `line` is exactly "PING", writes "PONG" and returns true; otherwise writes
// nothing and returns false. REQUIRES: `line` is not null.
bool answerPing(JLineIO& io, const char* line);
