// CASource.cpp - the audio part's base.
#include "kvactivexctrl/pictor/internal/CASource.h"

#include "kvapi/kvstream/JStream.h"

CASource::CASource(const char* url) { setUrl(url); }

void CASource::setQueue(int n) {
  if (stream) stream->setQueue(n);
}
