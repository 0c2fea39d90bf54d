// CVNetSource.h - the video part of a network source: a live stream from a video server.
//
// While connected the part owns a ServerController (through NetSourceLink) that subscribed this
// computer as a receiver over the address's transport; the receiving stream is a NetCam. The
// part reads the stream descriptor once on connect (picture geometry by the video standard's
// colour family, effective rate, temporal level), then forwards parameter texts to the server
// and reports the receiver's record of the last frame (quality, frame sizes, skip, losses).
// Parameter operations on a part that is not connected send nothing and answer 0, -1 or nothing.
//
// Thread safety: connect may run on a background connect thread, waitLinkLoss on the link watch
// thread while the control's thread calls the getters; the getters read the receiver's atomic
// fields. Everything else runs on the control's thread.
#pragma once

#include <cstdint>

#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/sources/NetSourceLink.h"
#include "kvapi/kvutils/jthread/JFlag.h"

class NetCam;

class CVNetSource : public CVSource {
 public:
  // `url` is the whole address, `addressCode` 1 udp, 2 svc (and svu), 4 ipm. Throws the address
  // errors of NetSourceAddress.h.
  CVNetSource(const char* url, int32_t addressCode);
  ~CVNetSource() override;

  // 0; 13 when connected; a connect error number (NetSourceLink::connectFailure), the part then
  // disconnected. A controller that yields no stream gives 0 and leaves the part disconnected.
  int connect() override;
  // 12 when not connected; else releases the link and wakes the link watch; 0.
  int disconnect() override;
  // Releases the link without asking and without waking the watch; 1.
  int dropConnection() override;
  void setConnectTimeout(int ms) override;
  void cancelConnect() override;
  // Returns at once without a stream; else when the receiver's thread ends or disconnect wakes it.
  void waitLinkLoss() override;

  int getQuality() override;
  int setQuality(int quality) override;
  int getFrameSize() override;
  int getMaxFrameSize() override;
  int setMaxFrameSize(int kilobytes) override;
  int getRate() override;
  int getMaxRate() override;
  int16_t getPort() override;
  int getFrameInfoWord() override;
  int sendParams(const char* text) override;
  void getParams(char** text) override;
  void getStat(char** text) override;

  char* makeStreamName() override;
  int getTemporalLevel() override;
  // The effective rate, refreshed from the receiver's skip value while connected.
  int getFPS() override;
  // 0 when not connected, 1 for a negative or zero rate (nothing sent); else sends the skip that
  // brings the nominal rate down to `rate` and returns the server's answer (1 answered, 0 not).
  int setSkip(int rate) override;
  int getFramesLost() override;

  // The receiver's skip value (frames dropped between two delivered ones); 0 when not connected.
  int32_t getSkip() const;
  int32_t getAddressCode() const { return addressCode; }

 private:
  // Reads the descriptor of the new receiver into the part. Throws JTextError*.
  void readDescriptor(JStream* receiving);
  // Releases the link and clears the connection fields.
  void release();
  // Word `index` of the receiver's last-frame record.
  uint32_t receiverWord(int index) const;

  int32_t addressCode;
  NetSourceLink link;  // server host and port, controller, connect time-out and leaf
  int32_t temporalLevel = 0;
  NetCam* receiver = nullptr;
  JFlag wakeUp{false, false};
};
