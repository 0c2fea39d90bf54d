// CVRawSource.h - the video part of an in-process stream named in a "jstream://" address.
//
// The part attaches to a live stream published by in-process code (RawSourceStreams.h); it owns
// nothing and connecting only marks it connected. A number that names no published stream gives
// a part without a stream.
//
// Thread safety: owned by the control's thread (see CSource).
#pragma once

#include "kvactivexctrl/pictor/internal/sources/CVSource.h"

class CVRawSource : public CVSource {
 public:
  // `text` follows "jstream://" in the address; read as a decimal number.
  explicit CVRawSource(const char* text);
  ~CVRawSource() override;

  // Marks the part connected; 0.
  int connect() override;
  // 0; the part stays as it is.
  int disconnect() override { return 0; }
  char* makeStreamName() override { return nullptr; }
  int getTemporalLevel() override { return temporalLevel; }
  int getFPS() override { return -1; }
  int getFramesLost() override { return -1; }

 private:
  int temporalLevel = 0;
};
