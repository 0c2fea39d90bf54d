// JRTSPAddr.h - an IPv4 address plus the name of a media file on that host.
//
// Thread safety: none; an address is a value used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kvapi/kvutils/base/JInetAddr.h"

class JRTSPAddr : public JInetAddr {
 public:
  // No bytes, no media file.
  JRTSPAddr() = default;
  // As JInetAddr(host, port), then keeps a copy of `mediaFile`.
  JRTSPAddr(const char* host, uint16_t port, const char* mediaFile);

  // The media file name; null when unset.
  const char* getMediaFile() const { return mediaFile ? mediaFile->c_str() : nullptr; }
  // Keeps a copy of `name`; null unsets it.
  void setMediaFile(const char* name);
  // setHost (setDotted) and setMediaFile.
  void setAll(const char* host, uint16_t port, const char* mediaFile);
  void setAllDotted(const char* dotted, uint16_t port, const char* mediaFile);

 private:
  std::optional<std::string> mediaFile;
};
