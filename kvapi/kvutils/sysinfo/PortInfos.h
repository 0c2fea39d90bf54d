// PortInfos.h - a site unit's audio and video ports, as RPC parameters.
//
// All members optional when read: a missing key leaves the member as it was.
//
// Thread safety: as a plain value.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCObject.h"

class AudioPortInfos : public JRPCObject {
 public:
  AudioPortInfos() : JRPCObject("AudioPortInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  int32_t audioSlotNumber = 0;
  int32_t audioPortNumber = 0;
  int32_t audioPortStatus = 0;  // audioPortStatusName
  int32_t audioCodec = 0;       // audioCodecName
  int32_t sampleRate = 0;
  int32_t numberOfChannels = 0;
  int32_t bitsPerSample = 0;
  int32_t activeAudioInput = 0;  // audioInputName
};

class VideoPortInfos : public JRPCObject {
 public:
  VideoPortInfos() : JRPCObject("VideoPortInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  int32_t videoSlotNumber = 0;
  int32_t videoPortNumber = 0;
  int32_t videoStatus = 0;  // videoPortStatusName
  int32_t videoFormat = 0;
  int32_t imageSize = 0;
  int32_t temporalLevel = 0;
  bool termination75Ohm = false;
  int32_t activeVideoInput = 0;
};
