// CANetSource.h - the audio part of a network source: a live audio stream from a video server.
//
// While connected the part owns a ServerController (through NetSourceLink) whose receiving
// stream is a NetMike2; on connect it reads the audio description (sample rate, bits, channels,
// chunk, format tag) from the stream descriptor. Parameter texts go to the server while
// connected.
//
// Thread safety: connect may run on a background connect thread and waitLinkLoss on the link
// watch thread; everything else runs on the control's thread.
#pragma once

#include <cstdint>

#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/NetSourceLink.h"

class CANetSource : public CASource {
 public:
  // `url` is "<scheme>://<host>:<port>...", `addressCode` 1 udp, 2 svc, 4 ipm. Throws the
  // address errors of NetSourceAddress.h.
  CANetSource(const char* url, int32_t addressCode);
  ~CANetSource() override;

  // 0; 13 when connected; a connect error number (NetSourceLink::connectFailure).
  int connect() override;
  // 12 when not connected; else releases the link and clears the format tag; 0.
  int disconnect() override;
  void setConnectTimeout(int ms) override;
  void cancelConnect() override;
  // Returns at once without a stream; else when the receiver's thread ends.
  void waitLinkLoss() override;
  int16_t getPort() override;
  int sendParams(const char* text) override;
  void getParams(char** text) override;
  void getStat(char** text) override;

  int32_t getAddressCode() const { return addressCode; }

 private:
  int32_t addressCode;
  NetSourceLink link;  // server host and port, controller, connect time-out and leaf
};
