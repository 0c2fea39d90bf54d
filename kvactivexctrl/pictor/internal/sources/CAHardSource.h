// CAHardSource.h - the audio part of the sound card: PCM captured by a WinmmMike.
//
// Its address is "pci://audio:<device>[<rate>,<bits>,<channels>,<chunk>]" (HardSourceAddress.h).
// Results are the display control's error numbers.
//
// Thread safety: the host's thread; the capture stream runs its own thread.
#pragma once

#include <cstdint>

#include "kvactivexctrl/pictor/internal/sources/CASource.h"

class WinmmMike;

class CAHardSource : public CASource {
 public:
  // Throws JTextError* "Invalid params" for bad parameters.
  explicit CAHardSource(const char* url);
  // Deletes the capture stream.
  ~CAHardSource() override;

  // 13 when connected; 0; 2 when the sound card cannot be opened (logged).
  int connect() override;
  // 12 without a stream, else 0.
  int disconnect() override;

  uint16_t getDevice() const { return device; }

 private:
  uint16_t device = 0;
  WinmmMike* microphone = nullptr;
};
