// LinkNotifier.h - what a consumer of a ServerController's stream is told about the link.
//
// Thread safety: both calls come from the thread that changed the link (the RPC monitor or a
// caller of ServerController::AddLeaf), with the controller's leaf lock held.
#pragma once

#include <cstdint>

class JError;
class JStream;

class LinkNotifier {
 public:
  // The link that fed `stream` has ended; `error` (null allowed) says why and stays the
  // controller's. `context` points at the leaf's context value. True keeps the leaf registered.
  virtual bool linkDown(JError* error, uint32_t* context) = 0;
  // The link is up and `stream` (null for a controller without protocol) can be read.
  virtual void linkUp(JStream* stream, uint32_t* context) = 0;

 protected:
  ~LinkNotifier() = default;
};
