// SharedHardMike.h - the shared source of an input of this computer (a "local" description).
//
// Connectors 0 and 1 are the sound card's line and microphone inputs, recorded by a WinmmMike
// as PCM or, on wave-in device number "board", as MP3. Connectors 2 to 4 are the line input, the
// microphone input and the default input of board channel "board", which the source opens at
// construction and releases at destruction; the board encodes MP3 into a HardMike, after the
// input and the pre-amplification gain were set. The stream is made when the first client
// attaches and deleted when the last one leaves. A request for the same source reconfigures it (update) as the settings
// modes allow: own 0 / requested 1 only switches the own mode to 1; 0/0 reconfigures; 1/0 switches back to 0 and
// reconfigures; anything else is ignored.
//
// Errors: "invlid connector type" (sic) for a connector outside 0..4 and "no dor2 was found" for
// a board connector without such a board channel, at construction; starting throws "invalid
// compression mode" (a board input takes MP3 only), "invalid connector" and the stream's own
// errors.
//
// Thread safety: as SharedMike; a reconfiguration holds the listeners lock throughout.
#pragma once

#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

class KorvaneChannel;

class SharedHardMike : public SharedMike {
 public:
  SharedHardMike(const MikeDesc& description, uint32_t mask, const std::string& name);
  // Deletes the stream, then releases the board channel.
  ~SharedHardMike() override;

  void update(const MikeDesc& requested) override;
  // Starts the stream for the first client; its error passes with the client not stored.
  void addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) override;
  int32_t removeClient(int32_t& id) override;
  // Without a channel an empty answer. Otherwise the board channel's answer to `command`; a
  // command that sets one of the three amplifier gains also stores its value as the
  // description's pre-amplification gain, whatever the board answered.
  std::string control(const char* command) override;

  // The samples per frame a reconfiguration to PCM at `samplesPerSec` asks for: q + q mod 2 with
  // q = samplesPerSec / 10 (clamped to 512..4096 by the description).
  static int32_t reconfiguredSamplesPerFrame(int32_t samplesPerSec);

 private:
  // Deletes the old stream and makes the one the description asks for.
  void start();
  void reconfigure(const MikeDesc& requested);
  void deleteStream();
  // Selects the board input and writes the gain of connector 2 or 3; connector 4 takes neither.
  void prepareBoardInput();

  KorvaneChannel* channel = nullptr;
};
