// ArchiveServerInterface.h - the requests that this side sends to an archive server, which
// serves the recordings of one source at one frame rate, and the reading of their answers.
//
// Queries write one request line on `client` and wait for the answer under the interface's
// time-out (getBufferDurationMs waits without limit); the player commands are posted and no
// answer is read. Parameters go on the line in the order listed beside each operation. Times
// travel as JTime counts in 64-bit integers.
//
// Errors: those of JRPCClient::callVariants and post (JRPCConnectionLostError without a
// connection or when the link breaks, JTextError for a "FAILED " answer, JRPCProtocolError for
// any other answer), and JRPCMissingParameterError or JRPCTypeMismatchError for an answer that
// lacks a value or gives it in another type; thrown by pointer.
//
// Thread safety: as the client; the client serialises requests on its connection.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jtime/JTime.h"

class JRPCClient;
class JRPCObject;

class ArchiveServerInterface {
 public:
  ArchiveServerInterface(JRPCClient& client, int32_t timeoutMs) : client(client), timeoutMs(timeoutMs) {}

  // "getSourceType": the answer's "lSourceType".
  int32_t getSourceType();
  // "getSourceStart", "getSourceEnd": the answer's "qwSourceStart" / "qwSourceEnd".
  JTime getSourceStart();
  JTime getSourceEnd();
  // "getTimeSpans": qwStart, qwEnd; reads the nested span map "mapTimeSpans" into `spanMap`.
  // Raises JDeserialisationError when the map is missing or damaged.
  void getTimeSpans(const JTime& start, const JTime& end, JRPCObject& spanMap);
  // "getStreamPointer": the answer's "pStream".
  int32_t getStreamPointer();
  // "getBufferDurationMs": streamNumber; the answer's "iDenominator" and "iNumerator".
  void getBufferDurationMs(int32_t streamNumber, int32_t& numerator, int32_t& denominator);

  // Posted: "play2" timeStampNtp, timePlayStart, bTimeMode, iRateNumerator, iRateDenominator,
  // streamNumber.
  void play2(const JTime& timeStamp, const JTime& playStart, bool timeMode, int32_t rateNumerator,
             int64_t rateDenominator, int32_t streamNumber);
  // Posted: "play" bTimeMode, iRateNumerator, iRateDenominator, streamNumber.
  void play(bool timeMode, int32_t rateNumerator, int64_t rateDenominator, int32_t streamNumber);
  // Posted: "step" streamNumber.
  void step(int32_t streamNumber);
  // Posted: "pause2" timeStampNtp, streamNumber.
  void pause2(const JTime& timeStamp, int32_t streamNumber);
  // Posted: "pause" streamNumber = 0.
  void pause();
  // Posted: "seekToTimeStamp" timeThen, timePlayStart, bTimeMode, iRateNumerator,
  // iRateDenominator, streamNumber.
  void seekToTimeStamp(const JTime& target, const JTime& playStart, bool timeMode, int32_t rateNumerator,
                       int64_t rateDenominator, int32_t streamNumber);

 private:
  JRPCClient& client;
  int32_t timeoutMs;
};
