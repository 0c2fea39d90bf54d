// JRPCClientNotify.cpp - link events forwarded to the receiver.
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"

#include "kvapi/kvutils/jrpc/JRPCNotify.h"

// Adapts an RPC client to a separate receiver: link reports arriving through the virtual linkUp
// and linkDown go straight to the JRPCNotify given at construction. That pointer is used
// unchecked, so the receiver must be non-null and outlive the client.
JRPCClientNotify::JRPCClientNotify(JRPCNotify* receiver, const char* host, int32_t port, int32_t connectTimeout,
                                   int32_t writeTimeout, bool retry, bool connectNow, int32_t retryPeriod,
                                   int32_t keepAlivePeriod, bool startThread, uint32_t* traceMask,
                                   const char* traceName)
    : JRPCClient(host, port, connectTimeout, writeTimeout, retry, connectNow, retryPeriod, keepAlivePeriod, false,
                 false, traceMask, traceName),
      receiver(receiver) {
  if (startThread) start(0);
}

// Must run here: once the base destructor begins, linkUp and linkDown no longer dispatch to this
// class.
JRPCClientNotify::~JRPCClientNotify() { shutdown(); }

void JRPCClientNotify::linkUp() { receiver->linkUp(); }

void JRPCClientNotify::linkDown(JError* error) { receiver->linkDown(error); }
