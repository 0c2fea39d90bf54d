// AudioKinds.cpp - the live, file and generated audio media.
#include <string>

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JParams.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedFileMike.h"

namespace kvsec_provider {

namespace {

constexpr const char* kConnectorNames[] = {"WAVEIN_LINEIN", "WAVEIN_MICIN", "DOR2_LINEIN", "DOR2_MICIN",
                                           "DOR2_SPDIFIN"};

const MikeDesc& checkedType(const MikeDesc& description, int32_t type, const char* refusal) {
  if (description.getType() != type) throw new JTextError(refusal, __FILE__, __LINE__);
  return description;
}

}  // namespace

AudioLive::AudioLive(const MikeDesc& description)
    : IAudio(checkedType(description, MikeDesc::kLocal, "invalid camera desc type")) {}

void AudioLive::addInputParams(JParams& out) const {
  if (desc.getStreamInfo() == nullptr) return;
  const int32_t connector = desc.getConnector();
  if (connector >= 0 && connector <= 4) out.setString("InputConnector", kConnectorNames[connector]);
  out.setInt64("Channel", desc.getBoard());
  out.setInt64("PreAmplificationGain", desc.getPreAmpGain());
}

int32_t AudioLive::getParams(JParams& out) {
  IAudio::getParams(out);
  addInputParams(out);
  return 0;
}

int32_t AudioLive::getRawParams(JParams& out) {
  IAudio::getRawParams(out);
  addInputParams(out);
  return 0;
}

int32_t AudioLive::setParams(const JParams& in) {
  // Board connectors store a pre-amplification gain of 0..15; the mixer and board commands
  // have no device here.
  int32_t gain = 0;
  if (desc.isBoard() && in.getInt32("PreAmplificationGain", gain, false) && gain >= 0 && gain <= 15)
    desc.setPreAmpGain(gain);
  return 0;
}

int32_t AudioLive::getStat(JParams& out) {
  if (desc.getCompression() == MikeDesc::kPcm)
    out.setInt64("Bandwidth", static_cast<int64_t>(desc.getChannels()) * desc.getBitsPerSample() *
                                  desc.getSamplesPerSec() / 1000);
  else if (desc.getCompression() == MikeDesc::kMp3)
    out.setInt64("Bandwidth", desc.getBitRate() / 1000);
  return 0;
}

AudioFile::AudioFile(const MikeDesc& description)
    : IAudio(checkedType(description, MikeDesc::kFile, "invalid Mike desc type")) {}

int32_t AudioFile::getParams(JParams& out) {
  IAudio::getParams(out);
  out.setString("Files", desc.getFileName());
  return 0;
}

int32_t AudioFile::getRawParams(JParams& out) {
  IAudio::getRawParams(out);
  out.setString("Files", desc.getFileName());
  return 0;
}

int32_t AudioFile::getStat(JParams& out) {
  auto* files = dynamic_cast<SharedFileMike*>(&heldSource());
  if (files == nullptr) return 0;
  std::string current;
  int32_t bitRate = 0;
  files->getCurrentFile(current, bitRate);
  out.setString("CurrentFile", current);
  out.setInt64("BitRate", bitRate);
  return 0;
}

AudioSoft::AudioSoft(const MikeDesc& description)
    : IAudio(checkedType(description, MikeDesc::kSoft, "invalid mike desc type")) {}

AudioSoft* AudioSoft::fromParameters(StreamInfo* streamInfo, const uint8_t* frame, uint32_t bytes,
                                     uint32_t periodMs) {
  MikeDesc description;
  description.setType(MikeDesc::kSoft);
  description.setStreamInfo(streamInfo);
  description.addFrame(frame, bytes);
  description.setPeriod(static_cast<int32_t>(periodMs));
  return new AudioSoft(description);
}

uint32_t AudioSoft::getFrameSize() {
  int32_t largest = -1;
  for (uint32_t i = 0; i < desc.getFrameCount(); ++i) {
    uint32_t length = 0;
    desc.getFrame(i, &length);
    if (static_cast<int32_t>(length) > largest) largest = static_cast<int32_t>(length);
  }
  return static_cast<uint32_t>(largest);
}

}  // namespace kvsec_provider
