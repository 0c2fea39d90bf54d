// ChronosErrors.h - the result codes of the time-line control and of the archive server group
// behind it.
//
// 0 is success; every failure is negative. The group's operations answer these codes and the
// control hands them to the host unchanged.
#pragma once

enum CHRONOS_ERRORS {
  KV_NO_ERROR = 0,
  KV_INVALID_PARAMETER = -1,        // an index or argument out of range
  KV_INVALID_ID = -2,               // no source or time span with that id; a null result set
  KV_NO_SOURCES = -3,               // a playback operation before anything can play
  KV_RPC_CALL_ERROR = -4,           // a storage manager or archive server could not be called
  KV_NO_MORE_TIME_SPANS = -5,       // a span iteration stepped past its last span
  KV_COULD_NOT_CREATE_SERVER = -6,  // the storage manager refused to create an archive server
};
