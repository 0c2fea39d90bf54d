// CNetSource.h - the network operations of every source part.
//
// The interface a source part answers for its network role: connect time-out, cancelling a
// background connect, dropping and watching the link, quality and frame sizes, the server port
// and the parameter texts sent to and read from the stream server. CSource gives every operation
// the answer of a part that is not on the network; the network parts override them.
//
// Thread safety: none of its own; see the implementing part.
#pragma once

#include <cstdint>

class CNetSource {
 public:
  virtual ~CNetSource() = default;

  // Bytes per second received (-1 when not connected) and the most that may be received.
  virtual int getRate() = 0;
  virtual int getMaxRate() = 0;
  // `ms` < 0 stores the default 5000.
  virtual void setConnectTimeout(int ms) = 0;
  // Ends a pending background connect, waiting for a running attempt.
  virtual void cancelConnect() = 0;
  // Releases the server connection without asking; 1.
  virtual int dropConnection() = 0;
  // Blocks until the link is lost (or the part disconnected); returns at once for other kinds.
  virtual void waitLinkLoss() = 0;
  virtual int getQuality() = 0;
  virtual int setQuality(int quality) = 0;
  virtual int getFrameSize() = 0;
  virtual int getMaxFrameSize() = 0;
  virtual int setMaxFrameSize(int kilobytes) = 0;
  // A board video standard code (Part of the board parts); ignored by the others.
  virtual void setVideoFormat(int code) = 0;
  virtual int16_t getPort() = 0;
  virtual int getFrameInfoWord() = 0;
  // Sends `text` to the stream server while connected.
  virtual int sendParams(const char* text) = 0;
  // Store a heap text (freed by freeText) in *text, or leave it as it was.
  virtual void getParams(char** text) = 0;
  virtual void getStat(char** text) = 0;
  // Frees a text of getParams/getStat; null is ignored.
  virtual void freeText(char* text) = 0;
};
