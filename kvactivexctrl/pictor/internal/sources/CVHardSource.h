// CVHardSource.h - the video part of a board channel: compressed video captured by a HardCam on
// a channel of the control's board output list.
//
// Its address is "pci://video:<board>[<standard>,<input>,<mode>:<value>]" (HardSourceAddress.h);
// the part takes the standard's geometry and nominal rate. Connecting programs the channel
// (format, input, video flag, then quality or bandwidth) and starts the capture stream. Results
// are the display control's error numbers.
//
// Thread safety: the host's thread; the capture stream runs its own monitoring thread.
#pragma once

#include "kvactivexctrl/pictor/internal/sources/CVSource.h"

class HardCam;
class KorvaneChannel;

class CVHardSource : public CVSource {
 public:
  // Throws JTextError* "Invalid params" for bad parameters. `channel` stays the list's.
  CVHardSource(const char* url, KorvaneChannel* channel);
  // Deletes the capture stream; the channel is left as it is.
  ~CVHardSource() override;

  // 13 when connected; 0; 5 when the stream finds no buffers; 16 for other failures (the part
  // stays disconnected, channel settings made so far stay).
  int connect() override;
  // 12 without a stream, else 0.
  int disconnect() override;
  int getQuality() override { return quality; }
  // Stores `q` and gives it to the channel.
  int setQuality(int q) override;
  // Gives `code` to the channel as both format codes, then takes its geometry and rates; a code
  // outside the standard table throws JTextError* "Invalid params" (after the channel was set).
  void setVideoFormat(int code) override;
  int setRate(float) override { return 0; }
  int getFPS() override { return video.rate; }
  int getTemporalLevel() override { return 0; }
  int getFramesLost() override { return 0; }
  // "KVBoard_<channel>_<counter>", the counter raised first.
  char* makeStreamName() override;

  int32_t getBandwidthTarget() const { return bandwidthTarget; }
  int32_t getInput() const { return input; }
  KorvaneChannel* getChannel() const { return channel; }

 private:
  // Takes the geometry and rates of standard `code`; false when the table has no such code.
  bool applyStandard(int32_t code);

  int32_t bandwidthTarget = -1;
  int32_t input = -1;
  int32_t quality = -1;
  KorvaneChannel* channel;
  HardCam* camera = nullptr;
};
