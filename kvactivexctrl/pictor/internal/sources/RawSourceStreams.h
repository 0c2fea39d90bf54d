// RawSourceStreams.h - the numbers by which in-process code names its live streams in
// "jstream://" addresses.
//
// A producer of the process publishes its stream and hands the number out; the in-process
// source parts resolve it. Only published streams resolve: a number that was never handed out,
// was withdrawn or names some other object resolves to null.
//
// Thread safety: every function may run on any thread; one lock guards the table.
#pragma once

#include <cstdint>

class JStream;

// A new number (never 0) for `stream`; 0 when no number can be had.
uint32_t publishRawStream(JStream* stream);
// Ends `number`; an unknown number does nothing. REQUIRES: before the stream is deleted.
void withdrawRawStream(uint32_t number);
// The stream of `number`, null when it names no published stream.
JStream* findRawStream(uint32_t number);
