// SharedNetMike.h - the shared source of a remote audio stream (a "network" description).
//
// The first client creates a ServerController for the description's host, port, protocol and
// time-out; the source registers its own notifier with it (under an id of its own) to follow
// the stream, and every client becomes a leaf of the controller, which tells the clients of the
// link itself. A blocking client has the stream opened before addClient returns; a non-blocking
// one is only registered (the first one starts the controller's thread). The last client to
// leave deletes the controller.
//
// Errors: the controller's construction and ServerController::AddLeaf pass to the caller of
// addClient, with the client not stored.
//
// Thread safety: as SharedMike. Lock order: listeners lock, controller lock, object lock. The
// controller's thread calls linkUp and linkDown of the source with the controller's leaf lock
// held, so the source never calls the controller while it holds its object lock.
#pragma once

#include <memory>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

class ServerController;

class SharedNetMike : public SharedMike, public LinkNotifier {
 public:
  SharedNetMike(const MikeDesc& description, uint32_t mask, const std::string& name);
  // Deletes a controller still held.
  ~SharedNetMike() override;

  void addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) override;
  int32_t removeClient(int32_t& id) override;
  // A controller exists, it is connected, and the stream is there.
  bool isStarted() override;
  bool isNetwork() override { return true; }
  // Forwarded to the controller; nothing (0) without one.
  void setLeafContext(uint32_t id, uint32_t context) override;
  uint32_t getLeafContext(uint32_t id) override;

  // The source's own notifier: the stream it is told of becomes the source's stream.
  bool linkDown(JError* error, uint32_t* context) override;
  void linkUp(JStream* stream, uint32_t* context) override;

  bool hasController();

 private:
  // Under the object lock: `newStream` becomes the stream; with `describe` its descriptor is
  // copied into the description.
  void setStream(JStream* newStream, bool describe);

  std::unique_ptr<ServerController> controller;
  JMutex controllerLock;
  uint32_t ownLeafId;
};
