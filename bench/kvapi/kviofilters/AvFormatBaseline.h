// AvFormatBaseline.h - libavformat's side of the file-reading benchmark: demuxing a file, and the
// frame script muxed as an ASF file of libavformat's own (it does not read our ASF records).
//
// Thread safety: none; one thread per call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/kvapi/kviofilters/Recording.h"

namespace kvbench {

struct Demuxed {
  uint64_t packets = 0;
  uint64_t bytes = 0;  // payload bytes
};

// Opens `path` and reads every packet (av_read_frame) to the end; nothing else (no stream
// probing beyond the header). Throws std::runtime_error when libavformat refuses the file.
Demuxed avDemux(const std::string& path);

// Writes `script` as an ASF file with libavformat's muxer: video as MJPEG-tagged packets of the
// same sizes, PCM audio. Throws std::runtime_error on failure.
void avWriteAsf(const std::string& path, const std::vector<ScriptFrame>& script);

}  // namespace kvbench
