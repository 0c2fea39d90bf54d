// MultiFilePlayerController.h - the remote control of an archive server's multi-file player,
// carried over one RPC connection.
//
// Each IMultiFilePlayer operation becomes a request to the archive server (ArchiveServerInterface):
// getBufferDurationMs is a call without time-out whose answer is cached per stream number; the six
// playback commands are posted and no answer is read. No operation throws: a failure (an
// unconnected client among others) is logged as caught and the command is lost.
//
// The same connection carries the archive server's queries (ArchiveServerController), which reach
// it through the JRPCClient base.
//
// Thread safety: operations may come from any thread; the client serialises the requests on its
// connection. The buffer-duration cache is guarded by its own lock.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvstream/core/IMultiFilePlayer.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"

class MultiFilePlayerController : public IMultiFilePlayer, public JRPCClient {
 public:
  // A client of host:port: write time-out none, retry period 0, keep-alive 20 s, errors deleted
  // after notification; the monitor thread runs when `startThread`. `connectTimeout` -1 = no limit.
  // Raises what JRPCClient raises (a failed first connection only without `retry`).
  MultiFilePlayerController(const std::string& host, int32_t port, int32_t connectTimeout, bool retry, bool connectNow,
                            bool startThread);
  // Shuts the client down.
  ~MultiFilePlayerController() override;

  // The cached pair when both are non-zero for the same stream; otherwise a call (the cache is
  // cleared first, so a failed call answers 0/0 and the next request calls again).
  void getBufferDurationMs(int streamNumber, uint32_t* iNumerator, uint32_t* iDenominator) override;
  void play2(const JTime& timeStampNtp, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
             uint32_t iRateDenominator, int streamNumber) override;
  void play(bool bTimeMode, int iRateNumerator, uint32_t iRateDenominator, int streamNumber) override;
  void step(int streamNumber) override;
  void pause2(const JTime& timeStampNtp, int streamNumber) override;
  // Posts "pause" for stream 0.
  void pause() override;
  void seekToTimeStamp(const JTime& timeThen, const JTime& timePlayStart, bool bTimeMode, int iRateNumerator,
                       uint32_t iRateDenominator, int streamNumber) override;

 private:
  JMutex cacheLock;
  int32_t cachedNumerator = 0;
  int32_t cachedDenominator = 0;
  int32_t cachedStream = 0;
};
