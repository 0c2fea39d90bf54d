// KVBoardList.h - the board outputs of the process: one KVBoard per usable channel of the board
// kind found, numbered from 1 in creation order.
//
// Built once when the library is loaded (KVBoardListInstance.h). The first kind with a positive
// board count is taken in the order 1, 4, 2 (and only when kind 2 counts negative, kind 3 with
// four channels per board); the last `rejectedChannels` channels are not offered. Kinds 2 and 3
// are listed as kind 2. A channel whose output cannot be built is logged and skipped.
//
// Owners are opaque values naming the control that feeds an output (-1: none). Results are the
// display control's error numbers: 7 no output (or, for outputOff and isPlaying, a number out of
// range), 2 a number out of range, 17 nothing stopped.
//
// Thread safety: every member but getBoard, count and kind runs under the list lock, which
// serialises the outputs for every control of the process; callers may also hold it around a
// sequence of calls (lock/unlock; the lock is recursive). getBoard reads without the lock: the
// outputs live as long as the list, until closeAll.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jcontainers/JVector.h"

class JStream;
class KVBoard;
class KorvaneChannel;

class KVBoardList {
 public:
  explicit KVBoardList(int32_t rejectedChannels);
  // Deletes every output (which stops it and releases its channel).
  ~KVBoardList();
  KVBoardList(const KVBoardList&) = delete;
  KVBoardList& operator=(const KVBoardList&) = delete;

  int32_t count() const { return outputCount; }
  // 0 without outputs, else 1, 2 (four-channel boards) or 4.
  int32_t kind() const { return boardKind; }

  // Starts output `number` with the streams (either may be null); on 0 the output records
  // `sourceId` and `owner`. 7 without outputs, 2 for a number out of range, else KVBoard::play's
  // result. The Ex form passes `videoFormat` to the board (-1: the stream's own).
  int32_t outputOn(JStream* audio, JStream* video, int32_t sourceId, intptr_t owner, int32_t number,
                   int32_t temporalLevel, int32_t decoderArgument);
  int32_t outputOnEx(JStream* audio, JStream* video, int32_t videoFormat, int32_t sourceId, intptr_t owner,
                     int32_t number, int32_t temporalLevel, int32_t decoderArgument);
  // Stops side `which` of output `number` when `owner` feeds it; *sourceId gets the stopped
  // source (-1 when nothing stopped). 7 for a number out of range, 17 when nothing stopped, else 0.
  int32_t outputOff(int32_t which, int32_t* sourceId, intptr_t owner, int32_t number);
  // *sourceId: the source `owner` plays on output `number`, 0 when none. 7 (and -1) for a number
  // out of range, else 0.
  int32_t isPlaying(int32_t* sourceId, intptr_t owner, int32_t number);
  // KVBoard::stop(which) on every output that plays `sourceId` for `owner`.
  void stopSourceFormat(int32_t which, int32_t sourceId, intptr_t owner);
  // KVBoard::stop(3) on every output of `owner`.
  void stopSource(intptr_t owner);

  // Shows `text` (UTF-8) on output `number`: the new OSD id, -1 when the board has no OSD, 7
  // without outputs, 2 for a number out of range. Colours are COLORREF values, the background's
  // top byte its opacity.
  int32_t displayOsd(const char* text, int32_t x, int32_t y, uint32_t textColour, uint32_t backColour, int32_t number);
  // The first output holding `osdId` changes or removes it (-1: the first output clears all its
  // texts). 7 without outputs, else 0, found or not.
  int32_t updateOsd(int32_t osdId, const char* text, uint32_t textColour, uint32_t backColour);
  int32_t removeOsd(int32_t osdId);
  // Forgets every text of output `number`. 7 without outputs, 2 out of range, else 0.
  int32_t clearOsd(int32_t number);

  // The channel of output `number`, null when out of range. No lock.
  KorvaneChannel* getBoard(int32_t number);
  // Deletes every output; the list then answers as one without outputs.
  void closeAll();

  void lock() { listLock.lock(); }
  void unlock() { listLock.unlock(); }

 private:
  void build(int32_t rejectedChannels);
  // The output of `number`, null when out of range. REQUIRES: the lock.
  KVBoard* output(int32_t number);
  void deleteOutputs();

  JVector<KVBoard> outputs;
  int32_t outputCount = 0;
  int32_t boardKind = 0;
  JMutex listLock;
};
