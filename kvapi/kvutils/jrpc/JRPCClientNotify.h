// JRPCClientNotify.h - an RPC client that hands its link events to a JRPCNotify.
//
// The receiver owns the error of every linkDown (the client does not delete it). The monitor
// thread starts only once the receiver is stored, so that it never reports to a client without
// one.
//
// Thread safety: as JRPCClient; the receiver is called on the monitor thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCClient.h"

class JRPCNotify;

class JRPCClientNotify : public JRPCClient {
 public:
  // The JRPCClient arguments, with the client's own start of the monitor off and the errors
  // left to `receiver` (not owned); then the monitor starts when `startThread` is set. Raises
  // as JRPCClient's constructor.
  JRPCClientNotify(JRPCNotify* receiver, const char* host, int32_t port, int32_t connectTimeout, int32_t writeTimeout,
                   bool retry, bool connectNow, int32_t retryPeriod, int32_t keepAlivePeriod, bool startThread,
                   uint32_t* traceMask, const char* traceName);
  // shutdown, then the client's destructor.
  ~JRPCClientNotify() override;

 protected:
  void linkUp() override;
  void linkDown(JError* error) override;

 private:
  JRPCNotify* receiver;
};
