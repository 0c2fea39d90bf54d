// CARawSource.h - the audio part of an in-process stream named in a "jstream://" address.
//
// As CVRawSource, for a published audio stream (a Mike): the audio description comes from the
// stream.
//
// Thread safety: owned by the control's thread (see CSource).
#pragma once

#include "kvactivexctrl/pictor/internal/sources/CASource.h"

class CARawSource : public CASource {
 public:
  // `text` follows "jstream://" in the address; read as a decimal number.
  explicit CARawSource(const char* text);
  ~CARawSource() override;

  // Marks the part connected; 0.
  int connect() override;
  // 0; the part stays as it is.
  int disconnect() override { return 0; }
};
