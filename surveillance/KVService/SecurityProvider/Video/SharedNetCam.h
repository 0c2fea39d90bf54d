// SharedNetCam.h - the shared camera of a remote video stream (a "network" description).
//
// The first consumer creates a ServerController for the description's host, port, protocol and
// time-out; the camera registers its own notifier with it (under an id of its own) to follow the
// stream, and every consumer becomes a leaf of the controller, which tells the consumers of the
// link itself. With `openNow` the stream is opened before attach returns; without, the consumer
// is only registered (the first one starts the controller's thread, which connects and
// subscribes by itself). The last consumer to leave deletes the controller.
//
// The parameter controls reach the server only while a controller exists and is connected;
// otherwise they do nothing and the text queries give null.
//
// Errors: the controller's construction and ServerController::AddLeaf pass to the caller of
// attach, with the consumer not stored.
//
// Thread safety: as SharedCam. Lock order: listeners lock, controller lock (netLock), object
// lock. The controller's threads call linkUp and linkDown of the camera with the controller's
// leaf lock held, so the camera never calls the controller while it holds its object lock.
#pragma once

#include <memory>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

class ServerController;

class SharedNetCam : public SharedCam, public LinkNotifier {
 public:
  SharedNetCam(const CameraDesc& description, uint32_t mask, const std::string& name);
  // An empty network description with `host`, `proto`, `port` and `timeout` set.
  SharedNetCam(const char* host, int32_t proto, int32_t port, int32_t timeout, uint32_t mask, const std::string& name);
  // Deletes a controller still held.
  ~SharedNetCam() override;

  void attach(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool openNow,
              bool streamOption) override;
  int32_t detach(int32_t& id) override;
  // A controller exists, it is connected, and the stream is there.
  bool isOpen() override;
  bool isRemote() override { return true; }
  // Forwarded to the controller's leaf; nothing (0) without a controller.
  void setAttachmentContext(uint32_t id, uint32_t value) override;
  uint32_t attachmentContext(uint32_t id) override;

  // Sends "Quality=%u" and records the value in the description.
  void setQuality(uint32_t value);
  // Sends "MaxFrameSize=%u" with the value limited to 1..128 and records it.
  void setMaxFrameSize(uint32_t value);
  // Sends "Skip=%u".
  void setSkip(uint32_t value);
  // Sends `text` unchanged.
  void setParams(const char* text);
  // The server's answers as new strings (delete[]) through `text`; null when not connected.
  void getParams(char** text);
  void getStat(char** text);

  bool hasController();

  // The camera's own notifier: the stream it is told of becomes the camera's stream.
  bool linkDown(JError* error, uint32_t* context) override;
  void linkUp(JStream* stream, uint32_t* context) override;

 private:
  // Under the object lock: `newStream` becomes the stream; with `describe` and a stream, its
  // descriptor is copied into the description.
  void setStream(JStream* newStream, bool describe);
  // The connected controller, null when there is none. REQUIRES: netLock.
  ServerController* connected();

  std::unique_ptr<ServerController> controller;
  JMutex netLock;
  uint32_t ownLeafId;
};
