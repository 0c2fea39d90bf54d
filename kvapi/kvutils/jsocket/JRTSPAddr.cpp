// JRTSPAddr.cpp - an address with a media file name.
#include "kvapi/kvutils/jsocket/JRTSPAddr.h"

// Pairs the inherited address with an optional file name; the combined setters change the address
// first, so an error raised there leaves the old name standing.
JRTSPAddr::JRTSPAddr(const char* host, uint16_t port, const char* mediaFile) : JInetAddr(host, port) {
  setMediaFile(mediaFile);
}

void JRTSPAddr::setMediaFile(const char* name) {
  // An empty name counts as set, unlike null.
  if (name)
    mediaFile = name;
  else
    mediaFile.reset();
}

void JRTSPAddr::setAll(const char* host, uint16_t port, const char* mediaFile) {
  setHost(host, port);
  setMediaFile(mediaFile);
}

void JRTSPAddr::setAllDotted(const char* dotted, uint16_t port, const char* mediaFile) {
  setDotted(dotted, port);
  setMediaFile(mediaFile);
}
