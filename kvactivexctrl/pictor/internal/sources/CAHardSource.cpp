// CAHardSource.cpp - sound-card audio parts.
#include "kvactivexctrl/pictor/internal/sources/CAHardSource.h"

#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/HardSourceAddress.h"
#include "kvapi/kvstream/audio/WinmmMike.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

// Reads the sound card's settings from the address once, at construction, and opens the capture
// stream from them at each connect. The microphone pointer owns the WinmmMike, and stream is a
// second pointer to the same object for the base class. Both are therefore set and cleared
// together, and only microphone is deleted.
CAHardSource::CAHardSource(const char* url) : CASource(url) {
  category = KV_SC_HARDWARE;
  protocol = KV_SP_HARDWARE;
  const SoundCardParams params = parseSoundCardParams(url);
  device = params.device;
  audio.sampleRate = static_cast<int32_t>(params.sampleRate);
  audio.bitsPerSample = static_cast<int16_t>(params.bits);
  audio.channels = static_cast<int16_t>(params.channels);
  audio.chunk = static_cast<int16_t>(params.chunk);
  name = "SoundCard_" + params.deviceText;
}

CAHardSource::~CAHardSource() { delete microphone; }

int CAHardSource::connect() {
  if (isConnected()) return KVERR_SOURCEALREADYCONNECTED;
  try {
    microphone = new WinmmMike(static_cast<uint32_t>(audio.sampleRate), static_cast<uint32_t>(audio.bitsPerSample),
                               static_cast<uint32_t>(audio.channels), static_cast<uint32_t>(audio.chunk), device);
    stream = microphone;
    // Set last, so a throwing WinmmMike constructor leaves the part unconnected and connect can be
    // tried again.
    connected = true;
    return KVERR_NOERROR;
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    logDebugf("CAHardSource::connect - %s\n", text);
    delete error;
    microphone = nullptr;
    stream = nullptr;
    return KVERR_UNKNOWNERROR;
  }
}

int CAHardSource::disconnect() {
  // After a disconnect stream is null, so a second call stops here and does not reach the delete.
  if (stream == nullptr) return KVERR_SOURCENOTCONNECTED;
  delete microphone;
  microphone = nullptr;
  stream = nullptr;
  connected = false;
  return KVERR_NOERROR;
}
