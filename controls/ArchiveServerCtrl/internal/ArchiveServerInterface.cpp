/*
 * Turns each archive server operation into a named remote call on the client. Queries go through
 * callVariants, which yields an answer whose fields are read by name, while playback commands go
 * through post and read no answer. Parameters are JVariant nodes on the stack, linked by address
 * and therefore built from last to first, with the head node passed to the client. Times travel as
 * signed 64-bit integers and are cast back to unsigned on return.
 */
#include "controls/ArchiveServerCtrl/internal/ArchiveServerInterface.h"

#include <memory>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Builds one time node in front of `next`; a null `next` makes it the end of the list.
JVariant timeParameter(const char* name, const JTime& time, JVariant* next = nullptr) {
  return JVariant::fromInt64(name, static_cast<int64_t>(time.value), next);
}

// The "bTimeMode, iRateNumerator, iRateDenominator, streamNumber" end of the playback commands.
struct PlaybackTail {
  // Members are initialised in declaration order, so stream must stay declared first and mode
  // last: each node takes the address of the one built before it. The resulting list reads
  // bTimeMode, iRateNumerator, iRateDenominator, streamNumber.
  PlaybackTail(bool timeMode, int32_t rateNumerator, int64_t rateDenominator, int32_t streamNumber)
      : stream(JVariant::fromInt32("streamNumber", streamNumber)),
        denominator(JVariant::fromInt64("iRateDenominator", rateDenominator, &stream)),
        numerator(JVariant::fromInt32("iRateNumerator", rateNumerator, &denominator)),
        mode(JVariant::fromBool("bTimeMode", timeMode, &numerator)) {}
  // Copying is barred because the nodes are linked by address, and a copy's links could still lead
  // into the first object.
  PlaybackTail(const PlaybackTail&) = delete;
  PlaybackTail& operator=(const PlaybackTail&) = delete;

  JVariant stream;
  JVariant denominator;
  JVariant numerator;
  JVariant mode;  // the head of the tail
};

int64_t readInt64(const JParams& answer, const char* name) {
  int64_t value = 0;
  answer.getInt64(name, value, true);
  return value;
}

}  // namespace

int32_t ArchiveServerInterface::getSourceType() {
  const std::unique_ptr<JParams> answer(client.callVariants("getSourceType", nullptr, timeoutMs));
  int32_t type = 0;
  answer->getInt32("lSourceType", type, true);
  return type;
}

JTime ArchiveServerInterface::getSourceStart() {
  const std::unique_ptr<JParams> answer(client.callVariants("getSourceStart", nullptr, timeoutMs));
  return JTime(static_cast<uint64_t>(readInt64(*answer, "qwSourceStart")));
}

JTime ArchiveServerInterface::getSourceEnd() {
  const std::unique_ptr<JParams> answer(client.callVariants("getSourceEnd", nullptr, timeoutMs));
  return JTime(static_cast<uint64_t>(readInt64(*answer, "qwSourceEnd")));
}

// The qwEnd node is built first because qwStart links to it, giving the order qwStart, qwEnd. The
// spans are read straight into the caller's `spanMap`.
void ArchiveServerInterface::getTimeSpans(const JTime& start, const JTime& end, JRPCObject& spanMap) {
  JVariant last = timeParameter("qwEnd", end);
  JVariant first = timeParameter("qwStart", start, &last);
  JRPCDeserialisation answer(client.callVariants("getTimeSpans", &first, timeoutMs), true);
  answer.readObject("mapTimeSpans", spanMap, true);
}

// The handle is carried as a plain 32-bit integer and is never dereferenced here.
int32_t ArchiveServerInterface::getStreamPointer() {
  const std::unique_ptr<JParams> answer(client.callVariants("getStreamPointer", nullptr, timeoutMs));
  int32_t stream = 0;
  answer->getInt32("pStream", stream, true);
  return stream;
}

void ArchiveServerInterface::getBufferDurationMs(int32_t streamNumber, int32_t& numerator, int32_t& denominator) {
  JVariant stream = JVariant::fromInt32("streamNumber", streamNumber);
  // Passes -1 as the timeout, where the other queries pass the timeoutMs member.
  const std::unique_ptr<JParams> answer(client.callVariants("getBufferDurationMs", &stream, -1));
  answer->getInt32("iDenominator", denominator, true);
  answer->getInt32("iNumerator", numerator, true);
}

// Sends timeStampNtp, then timePlayStart, then the four tail parameters. Building runs the other
// way round, since each node needs the address of its successor.
void ArchiveServerInterface::play2(const JTime& timeStamp, const JTime& playStart, bool timeMode, int32_t rateNumerator,
                                   int64_t rateDenominator, int32_t streamNumber) {
  PlaybackTail tail(timeMode, rateNumerator, rateDenominator, streamNumber);
  JVariant anchor = timeParameter("timePlayStart", playStart, &tail.mode);
  JVariant base = timeParameter("timeStampNtp", timeStamp, &anchor);
  client.post("play2", &base);
}

void ArchiveServerInterface::play(bool timeMode, int32_t rateNumerator, int64_t rateDenominator, int32_t streamNumber) {
  PlaybackTail tail(timeMode, rateNumerator, rateDenominator, streamNumber);
  // With no times to send, the tail's own head is the first parameter.
  client.post("play", &tail.mode);
}

void ArchiveServerInterface::step(int32_t streamNumber) {
  JVariant stream = JVariant::fromInt32("streamNumber", streamNumber);
  client.post("step", &stream);
}

void ArchiveServerInterface::pause2(const JTime& timeStamp, int32_t streamNumber) {
  JVariant stream = JVariant::fromInt32("streamNumber", streamNumber);
  JVariant base = timeParameter("timeStampNtp", timeStamp, &stream);
  client.post("pause2", &base);
}

// Takes no stream number and sends 0, whereas pause2 names its stream and adds a time stamp.
void ArchiveServerInterface::pause() {
  JVariant stream = JVariant::fromInt32("streamNumber", 0);
  client.post("pause", &stream);
}

// Has the same layout as play2, except that the leading time is the seek target, sent as timeThen.
void ArchiveServerInterface::seekToTimeStamp(const JTime& target, const JTime& playStart, bool timeMode,
                                             int32_t rateNumerator, int64_t rateDenominator, int32_t streamNumber) {
  PlaybackTail tail(timeMode, rateNumerator, rateDenominator, streamNumber);
  JVariant anchor = timeParameter("timePlayStart", playStart, &tail.mode);
  JVariant base = timeParameter("timeThen", target, &anchor);
  client.post("seekToTimeStamp", &base);
}
