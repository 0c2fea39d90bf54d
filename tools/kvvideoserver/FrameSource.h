// FrameSource.h - where a media server takes the frames it sends: a test picture, a recording,
// or the frames a test makes.
//
// Thread safety: the server calls next from its sender thread only, without its lock held.
#pragma once

#include <cstdint>
#include <vector>

namespace kvvideoserver {

struct MediaFrame {
  std::vector<uint8_t> header;  // the frame header (MediaDatagrams.h)
  std::vector<uint8_t> data;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Fills `frame` with frame `number` (1, 2, ...); false when there is no frame this time, and
  // the same number is asked for next time.
  virtual bool next(uint32_t number, MediaFrame& frame) = 0;
};

}  // namespace kvvideoserver
