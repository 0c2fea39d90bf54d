// CARawSource.cpp - the audio part of an in-process stream.
#include "kvactivexctrl/pictor/internal/sources/CARawSource.h"

#include <cstdlib>
#include <string>

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/sources/RawSourceNumber.h"
#include "kvactivexctrl/pictor/internal/sources/RawSourceStreams.h"
#include "kvapi/kvstream/core/JStream.h"

// Finds an already published stream by its number at construction and copies its audio
// description, so connect has only the flag to set. A null text counts as empty in the address and
// the name.
CARawSource::CARawSource(const char* text) : CASource((std::string("jstream://") + (text ? text : "")).c_str()) {
  const int32_t number = rawSourceNumber(text);
  category = KV_SC_INPROCESS;
  protocol = 0;
  name = "RawAudio_" + std::string(text ? text : "");
  stream = findRawStream(static_cast<uint32_t>(number));
  if (stream == nullptr) return;
  if (StreamInfo* info = stream->getStreamInfo()) {
    if (info->type == kStreamTypeAudio) describeAudio(info->audio);
    // The descriptor is released for every stream type, not just for audio.
    std::free(info);
  }
}

// The stream is borrowed from the lookup, so it is dropped here without being deleted.
CARawSource::~CARawSource() { stream = nullptr; }

int CARawSource::connect() {
  connected = true;
  return 0;
}
