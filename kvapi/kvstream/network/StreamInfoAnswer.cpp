// StreamInfoAnswer.cpp - reading "StreamInfo" out of an answer.
#include "kvapi/kvstream/network/StreamInfoAnswer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

// Turns the binary block of an answer into a standalone descriptor, checking its stated size
// against the bytes received before copying.
StreamInfo* streamInfoFromAnswer(const JParams& answer) {
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  answer.getBinary("StreamInfo", bytes, &length, true);
  const std::unique_ptr<uint8_t[]> owned(bytes);
  uint32_t infoSize = 0;
  // memcpy avoids assuming alignment; a short block leaves infoSize at 0.
  if (length >= sizeof(StreamInfo)) std::memcpy(&infoSize, bytes + offsetof(StreamInfo, infoSize), sizeof infoSize);
  if (length < sizeof(StreamInfo) || infoSize < sizeof(StreamInfo) || infoSize > length)
    throw new JTextError("invalid stream info", __FILE__, __LINE__);
  // Sized by infoSize, so data behind the fixed struct is kept and bytes beyond infoSize are
  // dropped.
  auto* info = static_cast<StreamInfo*>(std::malloc(infoSize));
  if (info == nullptr) throw new JTextError("invalid stream info", __FILE__, __LINE__);
  std::memcpy(info, bytes, infoSize);
  return info;
}
