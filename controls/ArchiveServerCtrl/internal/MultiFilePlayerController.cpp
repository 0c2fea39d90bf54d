/*
 * Turns player operations into requests on the RPC connection that the object itself is. The six
 * playback commands go through postGuarded, which wraps the connection in a short-lived
 * ArchiveServerInterface and logs errors instead of passing them on. getBufferDurationMs is the
 * one operation that waits for an answer, and it remembers the last pair for one stream.
 */
#include "controls/ArchiveServerCtrl/internal/MultiFilePlayerController.h"

#include "controls/ArchiveServerCtrl/internal/ArchiveServerInterface.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// The player's commands wait for no answer and getBufferDurationMs waits without limit.
constexpr int32_t kNoTimeout = -1;

// Runs one posted command; a failure is logged and the command lost.
template <class Command>
void postGuarded(JRPCClient& client, Command command) {
  // The interface object holds just a reference to the client and the time-out, so making one for
  // each command opens no new connection.
  try {
    ArchiveServerInterface server(client, kNoTimeout);
    command(server);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

}  // namespace

MultiFilePlayerController::MultiFilePlayerController(const std::string& host, int32_t port, int32_t connectTimeout,
                                                     bool retry, bool connectNow, bool startThread)
    : JRPCClient(host.c_str(), port, connectTimeout, -1, retry, connectNow, 0, 20000, false, true, nullptr, "") {
  // Started from the constructor body, when the JRPCClient base and the cache members are already
  // built.
  if (startThread) start(0);
}

// Shutting down here, in the most derived destructor, happens while the members and both bases
// still exist.
MultiFilePlayerController::~MultiFilePlayerController() { shutdown(); }

void MultiFilePlayerController::getBufferDurationMs(int streamNumber, uint32_t* iNumerator, uint32_t* iDenominator) {
  // Held across the remote call as well, so a second caller waits for the first answer and then
  // finds it in the cache; as the call has no time-out, that wait has no limit either.
  JAutoLock hold(cacheLock);
  // Zero in either half means "nothing cached". The initial cachedStream of 0 therefore gives no
  // false hit for stream 0, and an answer such as 40/0 is handed out but asked for again next
  // time.
  if (cachedNumerator == 0 || cachedDenominator == 0 || cachedStream != streamNumber) {
    cachedNumerator = 0;
    cachedDenominator = 0;
    cachedStream = streamNumber;
    try {
      ArchiveServerInterface(*this, kNoTimeout).getBufferDurationMs(streamNumber, cachedNumerator, cachedDenominator);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  *iNumerator = static_cast<uint32_t>(cachedNumerator);
  *iDenominator = static_cast<uint32_t>(cachedDenominator);
}

void MultiFilePlayerController::play2(const JTime& timeStampNtp, const JTime& timePlayStart, bool bTimeMode,
                                      int iRateNumerator, uint32_t iRateDenominator, int streamNumber) {
  // Capturing by reference is sound because postGuarded runs the command before it returns. The
  // unsigned denominator widens to the interface's int64_t, so values above 2147483647 stay
  // positive.
  postGuarded(*this, [&](ArchiveServerInterface& server) {
    server.play2(timeStampNtp, timePlayStart, bTimeMode, iRateNumerator, iRateDenominator, streamNumber);
  });
}

void MultiFilePlayerController::play(bool bTimeMode, int iRateNumerator, uint32_t iRateDenominator, int streamNumber) {
  postGuarded(*this, [&](ArchiveServerInterface& server) {
    server.play(bTimeMode, iRateNumerator, iRateDenominator, streamNumber);
  });
}

void MultiFilePlayerController::step(int streamNumber) {
  postGuarded(*this, [&](ArchiveServerInterface& server) { server.step(streamNumber); });
}

void MultiFilePlayerController::pause2(const JTime& timeStampNtp, int streamNumber) {
  postGuarded(*this, [&](ArchiveServerInterface& server) { server.pause2(timeStampNtp, streamNumber); });
}

void MultiFilePlayerController::pause() {
  postGuarded(*this, [](ArchiveServerInterface& server) { server.pause(); });
}

void MultiFilePlayerController::seekToTimeStamp(const JTime& timeThen, const JTime& timePlayStart, bool bTimeMode,
                                                int iRateNumerator, uint32_t iRateDenominator, int streamNumber) {
  postGuarded(*this, [&](ArchiveServerInterface& server) {
    server.seekToTimeStamp(timeThen, timePlayStart, bTimeMode, iRateNumerator, iRateDenominator, streamNumber);
  });
}
