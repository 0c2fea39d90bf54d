// CVSource.h - the video part of a source entry: its stream, video description, rates,
// stream name and still picture buffer.
//
// The concrete video parts (network, in-process, board, file) fill the description, the nominal
// rate and the stream. The picture buffer holds the part's still picture, made for a decoder
// size and presentation mode by preparePictureBuffer: 32-bit 0x00RRGGBB pixels for the RGB
// modes (1, 2, 4), YUY2 bytes (Y0 Cb Y1 Cr) for every other mode.
//
// Thread safety: owned by the control's thread (see CSource); the widget's rendering thread
// reads the rates and sizes while the host keeps the part alive.
#pragma once

#include <cstdint>
#include <string>

#include "kvactivexctrl/pictor/internal/sources/CSource.h"
#include "platform/win32.h"

class JStream;

// Width, height, video standard code, effective rate (hundredths per second) and the
// reduced-rate mark (0 full rate, 2 fewer frames than the nominal rate).
struct VideoDescription {
  int32_t width = 0;
  int32_t height = 0;
  int32_t standard = 0;
  int32_t rate = 0;
  int32_t reducedRate = 0;
};

class CVSource : public virtual CSource {
 public:
  // `url`: the address the part is made from (kept when the part has one already).
  explicit CVSource(const char* url);
  ~CVSource() override;

  // A new stream name for the part (owned by the part, valid until the next call); null for
  // parts without one.
  virtual char* makeStreamName() = 0;
  virtual int getTemporalLevel() = 0;
  // Effective rate in hundredths per second; -1 when unknown.
  virtual int getFPS() = 0;
  virtual int setSkip(int rate) {
    (void)rate;
    return 0;
  }
  virtual int getNominalRate() { return nominalRate; }
  virtual int getFramesLost() = 0;
  virtual int32_t* getWidth() { return &video.width; }
  virtual int32_t* getHeight() { return &video.height; }
  bool hasVideo() { return *getWidth() != 0; }

  // The video stream, null when none. (Not virtual; see CASource::getStream.)
  JStream* getStream() const { return stream; }
  // With a stream, sets its own chunk count to `n`.
  void setQueue(int n);

  // (Re)makes the picture buffer for `rowLength` x `height` pixels, DecoderSize `decoderSize`,
  // VideoMode `videoMode`, filled with `bbggrr` when it is made anew; converts an existing
  // buffer of the same decoder size between the RGB and YUY2 families. The buffer stays null
  // when memory cannot be had.
  void preparePictureBuffer(int rowLength, int height, int decoderSize, int videoMode, DWORD bbggrr);
  uint8_t* getPictureBuffer() const { return pictureBuffer; }
  int getPictureRowLength() const { return pictureRowLength; }
  int getPictureHeight() const { return pictureHeight; }
  int getPictureDecoderSize() const { return pictureDecoderSize; }
  int getPictureVideoMode() const { return pictureVideoMode; }
  void setPictureVideoMode(int mode) { pictureVideoMode = mode; }
  // Whether `mode` is in the RGB family (1, 2, 4).
  static bool isRgbMode(int mode);

  // Entry `i` (0..4) of decoder-size table `table` (0 or 1).
  int decoderSizeAt(int table, int i) const { return decoderSizes[table & 1][i]; }

  VideoDescription video;
  int32_t nominalRate = 0;
  JStream* stream = nullptr;  // not owned
  int32_t decoderSizes[2][5] = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}};

 protected:
  std::string streamName = "KV_CAPTURE_";
  int32_t streamNameCounter = 0;

 private:
  uint8_t* pictureBuffer = nullptr;
  int pictureRowLength = 0;
  int pictureHeight = 0;
  int pictureDecoderSize = -1;
  int pictureVideoMode = -1;
};
