// HardMike.h - the audio input of a board channel as a stream, PCM or MP3 encoded by the board.
//
// The microphone gives its stream buffer (chunk memory from the board's memory provider) to the
// channel's audio capture; the driver then writes and publishes the frames itself, so the
// microphone runs no thread and copies nothing. Capture runs from construction to destruction.
// The channel is not owned and is not released here.
//
// Text control: class "HardMike" has no parameters (-3, or -5 for bad syntax); other classes go to
// the stream's own control and, when that answers -3 too, to the channel's text control.
//
// Thread safety: as JStream; the driver is the stream's only writer. The channel must outlive the
// microphone.
#pragma once

#include <cstdint>

#include "kvapi/kvstream/core/Mike.h"

class KorvaneChannel;

class HardMike : public Mike {
 public:
  // The largest MP3 frame a chunk holds, header not counted.
  static constexpr uint32_t kMp3LargestFrame = 1952;

  // An empty stream without a channel: nothing is captured.
  HardMike(uint32_t* traceMask, const char* name);
  // PCM capture: the descriptor is the PCM one of these values, the buffer 5 chunks of (block
  // alignment x samplesPerChunk + 32) bytes, then the channel's audio capture starts without a
  // wave format. Errors of the buffer and of the capture start pass to the caller.
  HardMike(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk,
           KorvaneChannel* channel, uint32_t* traceMask, const char* name);
  // MP3 capture at `bitRate` bits per second: the 96-byte MPEG layer 3 descriptor of the encoder
  // table's row (JTextError* "unsupported MP3 bitrate" for a rate it lacks, before any buffer
  // exists), `chunkCount` chunks of (1952 + 32 + extraBytes) bytes, then the channel's audio
  // capture starts with the descriptor's wave format.
  HardMike(KorvaneChannel* channel, int32_t bitRate, int32_t chunkCount, uint32_t extraBytes, uint32_t* traceMask,
           const char* name);
  // Stops the channel's audio capture (errors logged and dropped).
  ~HardMike() override;

  int32_t control(const char* command, char* reply, int32_t replyLength) override;

  KorvaneChannel* getChannel() const { return channel; }

 private:
  KorvaneChannel* channel = nullptr;
};
