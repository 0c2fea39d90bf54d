// DataChannel.h - one data channel of a provider (IProvider::Client): the socket towards a
// receiver (or a group of them), the sucker that pulls the medium's frames and the packetizer
// that sends them.
//
// A subclass constructor ends by starting the channel (start: open the socket, set the
// packetizer up on it with 2 buffers, start the sucker), except a multicast leaf, which shares
// its master's circuit. Each subclass destructor shuts the channel down (shutdown). Attaching a
// medium (at construction, or switchMedia) asks it for its head MediaInfo and a new sucker.
//
// Errors: "cannot get media info" when the medium refuses its MediaInfo; "invalid zapping" when a
// new medium's type (or, for video, its standard or compression) does not match the old one;
// "null socket pointer" when a subclass opened no socket; and the socket's own errors.
//
// Thread safety: the channel lock guards media switching and teardown; onFrame runs on the
// sucker's thread without a lock, which is safe because the sucker is stopped or suspended
// before the socket or the packetizer change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "surveillance/KVService/SecurityProvider/Common/IMediaSucker.h"
#include "surveillance/KVService/SecurityProvider/Common/IMediaSuckerNotify.h"
#include "surveillance/KVService/SecurityProvider/Common/IProvider.h"
#include "surveillance/KVService/SecurityProvider/Common/IProviderPacketizer.h"

namespace kvsec_provider {

class IProvider::Client : public IMediaSuckerNotify, public JTraceableObject {
 public:
  // Takes `packetizer` over (null allowed) and attaches `media`.
  Client(int32_t mtu, IProviderMedia* media, IProviderPacketizer* packetizer, int32_t skip, uint32_t* traceMask,
         const std::string& name);
  // Deletes the sucker, the packetizer, a socket still open and the stream descriptor.
  ~Client() override;

  // Packetizes the frame; a failed send makes the sucker's thread pause 50 ms.
  int32_t onFrame(const BufferList& frame) override;
  virtual bool isMulticast() = 0;
  virtual bool hasReservation() = 0;
  // Opens the channel's socket and returns it (kept as the channel's); errors pass.
  virtual JSocket* openSocket() = 0;
  // Deletes the socket.
  virtual void closeSocket();
  // Sends the disconnection of receiver `id`; nothing here.
  virtual void teardown(uint32_t id);

  // Under the channel lock: attaches `newMedia`, then starts the new sucker.
  void switchMedia(IProviderMedia* newMedia);
  // Stores the skip; an intra-only video stream's sucker gets the new parameters.
  void setSkip(int32_t newSkip);

  JSocket* getSocket() const { return socket.get(); }
  IMediaSucker* getSucker() const { return sucker.get(); }
  IProviderMedia* getMedia() const { return media; }
  IProviderPacketizer* getPacketizer() const { return packetizer.get(); }
  int32_t getSkip() const { return skip; }
  int32_t getMtu() const { return mtu; }
  JMutex& getLock() { return lock; }

  // Writes the 12-byte disconnection packet {0xFFFFFFFF, id, 0} on `on`.
  static void writeDisconnection(JSocket& on, uint32_t id);

 protected:
  // Opens the socket, sets the packetizer up, starts the sucker.
  void start();
  // Logs, stops the sucker, resets the packetizer and closes the socket; errors are logged.
  void shutdown();
  const StreamInfo* getStreamInfo() const { return streamInfo; }

  std::unique_ptr<JSocket> socket;
  std::unique_ptr<IMediaSucker> sucker;
  std::unique_ptr<IProviderPacketizer> packetizer;

 private:
  // Asks `newMedia` for its MediaInfo, replaces the sucker and keeps medium, type and descriptor.
  void attachMedia(IProviderMedia* newMedia);
  SuckerParams suckerParams() const;

  int32_t mtu;
  IProviderMedia* media = nullptr;
  uint32_t mediaType = 0;
  StreamInfo* streamInfo = nullptr;
  JMutex lock;
  int32_t skip;
};

}  // namespace kvsec_provider
