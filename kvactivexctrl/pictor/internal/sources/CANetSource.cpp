// CANetSource.cpp - the network audio part: connect, audio description, parameters.
#include "kvactivexctrl/pictor/internal/sources/CANetSource.h"

#include <cstdlib>
#include <memory>

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

CANetSource::CANetSource(const char* url, int32_t addressCode)
    : CASource(url),
      addressCode(addressCode),
      link(parseNetSourceAddress(url, TrailingColonReport::Debugger), addressCode) {
  category = KV_SC_NETWORK;
  protocol = netSourceProtocol(addressCode);
  name = link.host();
}

CANetSource::~CANetSource() {
  endAsync();  // a background connect may still be running on this part
  disconnect();
}

int CANetSource::connect() {
  if (isConnected()) return KVERR_SOURCEALREADYCONNECTED;
  try {
    JStream* receiving = link.open(true);
    if (receiving == nullptr) return KVERR_NOERROR;
    const std::unique_ptr<StreamInfo, decltype(&std::free)> info(receiving->getStreamInfo(), &std::free);
    if (!info) throw new JTextError("steram info null pointer", __FILE__, __LINE__);
    describeAudio(info->audio);
    formatTag = info->audio.wfx.wFormatTag;
    stream = receiving;
  } catch (JError* error) {
    link.close();
    stream = nullptr;
    return NetSourceLink::connectFailure(error, __FILE__, __LINE__);
  }
  connected = true;
  return KVERR_NOERROR;
}

int CANetSource::disconnect() {
  if (!isConnected()) return KVERR_SOURCENOTCONNECTED;
  link.close();
  connected = false;
  stream = nullptr;
  formatTag = 0;
  return KVERR_NOERROR;
}

void CANetSource::setConnectTimeout(int ms) { link.setTimeout(ms); }

void CANetSource::cancelConnect() { endAsync(); }

void CANetSource::waitLinkLoss() {
  // The receiver's handle, not the stream, tells whether a link is up: the owner may be
  // disconnecting meanwhile.
  const HANDLE receiver = link.receiverThread();
  // A receiver deleted before the wait began leaves a closed handle: the wait fails at once.
  if (receiver != INVALID_HANDLE_VALUE) WaitForSingleObject(receiver, INFINITE);
}

int16_t CANetSource::getPort() { return static_cast<int16_t>(link.port()); }

int CANetSource::sendParams(const char* text) { return isConnected() ? link.sendParams(text) : 0; }

void CANetSource::getParams(char** text) {
  if (isConnected()) link.getParams(text);
}

void CANetSource::getStat(char** text) {
  if (isConnected()) link.getStat(text);
}
