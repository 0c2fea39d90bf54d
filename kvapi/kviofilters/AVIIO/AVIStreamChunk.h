// AVIStreamChunk.h - which stream a data chunk id names: "nndc" and "nndb" video, "nnwb" audio
// of stream nn + 1 (nn two decimal digits).
//
// Thread safety: a pure function.
#pragma once

#include <cstdint>

struct AviChunkKind {
  int stream;  // 1-based; 0 when the id names no stream sample
  bool video;
};

constexpr AviChunkKind aviChunkKind(uint32_t id) {
  const char c0 = static_cast<char>(id & 0xFF), c1 = static_cast<char>(id >> 8 & 0xFF);
  const char c2 = static_cast<char>(id >> 16 & 0xFF), c3 = static_cast<char>(id >> 24);
  if (c0 < '0' || c0 > '9' || c1 < '0' || c1 > '9') return {0, false};
  const int stream = (c0 - '0') * 10 + (c1 - '0') + 1;
  if (c2 == 'd' && (c3 == 'c' || c3 == 'b')) return {stream, true};
  if (c2 == 'w' && c3 == 'b') return {stream, false};
  return {0, false};
}
