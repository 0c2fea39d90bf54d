// AudioKinds.cpp - the file and generated audio media.
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/SecurityProvider/Audio/IAudio.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedFileMike.h"

namespace kvsec_provider {

// Provides two audio media on top of IAudio: one that plays named files and one whose frames are
// supplied in memory. Both keep their settings in the shared description and check its type on
// construction. The file medium adds its file names to the base parameters and asks the source it
// holds for the current file.
AudioFile::AudioFile(const MikeDesc& description)
    : IAudio(checkedType(description, MikeDesc::kFile, "invalid Mike desc type")) {}

AudioFile::AudioFile(const std::string& fileName) : IAudio(MikeDesc()) {
  desc.setType(MikeDesc::kFile);
  desc.setFileName(fileName);
}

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
  // A source of another kind adds no statistics, and the call still returns 0.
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

AudioSoft* AudioSoft::fromParameters(StreamInfo* streamInfo, const uint8_t* frame, uint32_t bytes, uint32_t periodMs) {
  MikeDesc description;
  description.setType(MikeDesc::kSoft);
  description.setStreamInfo(streamInfo);
  description.addFrame(frame, bytes);
  description.setPeriod(static_cast<int32_t>(periodMs));
  // The caller owns the new object.
  return new AudioSoft(description);
}

uint32_t AudioSoft::getFrameSize() {
  // The largest length wins: frames of 400 and 626 bytes give 626. With no frames the starting -1
  // is returned as 4294967295.
  int32_t largest = -1;
  for (uint32_t i = 0; i < desc.getFrameCount(); ++i) {
    uint32_t length = 0;
    desc.getFrame(i, &length);
    if (static_cast<int32_t>(length) > largest) largest = static_cast<int32_t>(length);
  }
  return static_cast<uint32_t>(largest);
}

}  // namespace kvsec_provider
