// RPCCallingController.h - a controller whose operations are each one call to its server.
//
// callServer runs one operation under the common result frame of the product controllers: -1
// without a word when the link is not up, the operation's own result when its call returns, and
// -2 when anything raised a JError, which is logged twice: as every caught error ("Exception
// CATCH") and at level Error as "JRPC call <function> on server <host>:<port> failed:<text>!".
//
// Thread safety: as JRPCController; the call runs under the controller's lock, so the calls of
// one controller are made one after the other.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"

class RPCCallingController : public JRPCController {
 protected:
  using JRPCController::JRPCController;

  // `call(client)` returns the operation's result (0 on success) or raises a JError.
  template <class Call>
  int32_t callServer(const char* function, Call&& call) {
    if (getLinkState() != kConnected) return -1;
    try {
      JRPCClientNotify* connection = connectedClient();
      if (!connection) throw new JRPCConnectionLostError(__FILE__, __LINE__);
      return call(*connection);
    } catch (JError* error) {
      return callFailed(function, error);
    }
  }

  // Logs `error` both ways, deletes it and returns -2.
  int32_t callFailed(const char* function, JError* error);
};
