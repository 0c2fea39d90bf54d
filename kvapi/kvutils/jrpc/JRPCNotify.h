// JRPCNotify.h - the receiver of an RPC client's link events.
//
// Thread safety: both are called on the client's monitor thread.
#pragma once

class JError;

class JRPCNotify {
 public:
  virtual ~JRPCNotify() = default;
  // The link has been made.
  virtual void linkUp() = 0;
  // The link is lost or was not made; `error` (possibly null) says why. Who owns it is the
  // client's rule (JRPCClient.h).
  virtual void linkDown(JError* error) = 0;
};
