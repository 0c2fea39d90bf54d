// MultiFileInput.h - a recording spread over several media files, read as one input.
//
// One stream table, one sample sequence and one time line over the files of a FileSequence
// (sequence mode) or over one open FileInput (single-input mode, which never switches files).
// In sequence mode it opens the next file when the current one ends and checks that it carries
// the same streams. Where the time line has a hole (a seek to a time no file covers, or a pause
// of at least the maximum gap between two files) it delivers filler samples instead
// (GapFillers.h): neutral wavelet frames for video, silent MP3 frames for audio.
//
// Calling order: seekToTime once, then readHeader followed by read or skip of exactly the size
// that the header gave, again and again. Times are microseconds on the files' time line; stream
// numbers are 1-based.
//
// Thread safety: none of its own; the owner serialises every call.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kviofilters/FileSequence.h"
#include "kvapi/kviofilters/GapFillers.h"
#include "kvapi/kvutils/jtime/JTime.h"

class FileInfo;
class FileInput;
struct StreamInfo;

class MultiFileInput {
 public:
  // The largest sample that is passed on; a bigger one is taken as damage.
  static constexpr uint32_t kMaxSampleSize = 0x1FFE0;

  // Sequence mode over `sequence` (not owned); the stream table comes from `first` (not kept).
  MultiFileInput(FileSequence* sequence, FileInfo* first, MultiFileInputListener* listener);
  // Single-input mode over `input`, which it owns from now on. Without `seekByTime`, times
  // are turned into sample numbers through each stream's constant frame duration.
  MultiFileInput(FileInput* input, bool seekByTime, MultiFileInputListener* listener);
  ~MultiFileInput();
  MultiFileInput(const MultiFileInput&) = delete;
  MultiFileInput& operator=(const MultiFileInput&) = delete;

  int32_t streamCount() const { return count; }
  int32_t audioStreamNumber() const { return audioStream; }
  int32_t videoStreamNumber() const { return videoStream; }
  // The stored descriptor of `stream`; null outside 1 .. streamCount or when it has none.
  const StreamInfo* streamInfo(int32_t stream) const;
  // Frame duration in milliseconds as a fraction. Stream 0 stands for the video stream, else the
  // audio stream, else stream 1. Throws JTextError* "Unknown stream number" for a number outside
  // 1 .. streamCount.
  void frameDuration(int32_t stream, uint32_t* numerator, uint32_t* denominator) const;
  // Whether the sample announced last is a key sample (true when no file is open).
  bool isKeyFrame() const;
  // The first sample time of the current file (0 in single-input mode).
  JTime startTime() const { return start; }
  bool inSequenceMode() const { return sequence != nullptr; }

  // Positions stream `stream` at `time` (the key sample at or before it) and returns the size of
  // the sample now ready; its time and flags go to the optional outputs. Throws JTextError*
  // "bogus data" for a sample above kMaxSampleSize, "Unknown stream number", the stream checks'
  // errors and whatever the reader throws; in sequence mode the current file is closed then.
  uint32_t seekToTime(int32_t stream, uint64_t time, uint64_t* timeOut, uint32_t* flagsOut);
  // Announces the next sample: 0 a sample is ready, 1 the single reader went back to its start
  // (a looping reader), -1 no more samples (end, damage, or a failed file switch). Fillers are
  // announced as samples of `wanted`. Never throws.
  int32_t readHeader(int32_t wanted, int32_t* stream, uint32_t* size, uint64_t* time, uint32_t* flags);
  // Delivers the announced sample into `buffer`: its size, or -1 (no file open, or a filler
  // whose size differs from `size`; nothing changes then).
  // REQUIRES: `buffer` holds `size` bytes, and kMaxSampleSize when a reference frame is pending.
  int32_t read(void* buffer, uint32_t size);
  // Passes over the announced sample.
  void skip(uint32_t size);
  // Arms a neutral key frame that the next read outside a gap delivers in place of the file's
  // sample, so that a temporal decoder restarts; only for `KVV2` video of a 525- or 625-line
  // standard.
  void primeReferenceFrame(int32_t stream);

 private:
  struct StreamEntry {
    StreamInfo* info;  // owned copy, may be null
    uint32_t numerator;
    uint32_t denominator;
  };

  void buildTable(FileInfo* info);
  void freeTable();
  // Throws when the file read by `input` does not carry the streams of the table; accepts a
  // change that a listener can follow (rebuilding the table).
  void checkNewFile(FileInput* input);
  void compareStreams(FileInfo* info) const;
  const StreamEntry& entry(int32_t stream) const;
  void startGap(int32_t stream, uint64_t at);
  const GapFiller& currentFiller() const;
  // The filler announced as the next sample of a gap.
  void announceFiller(int32_t wanted, int32_t* stream, uint32_t* size, uint64_t* time, uint32_t* flags) const;
  // False with the unexpected-behaviour line of `operation` when the filler is not of `size`.
  bool fillerFits(const char* operation, uint32_t size) const;
  void advanceGap();
  // The time of the sample the reader stands on, from its frame counter of `stream`.
  uint64_t counterTime(int32_t stream) const;
  // The reader's time, or the counter time without seek-by-time.
  uint64_t sampleTime(int32_t stream, uint64_t readerTime) const;
  // Switches to the next file of the sequence and announces its first sample (or a filler).
  int32_t switchFiles(int32_t wanted, int32_t* stream, uint32_t* size, uint64_t* time, uint32_t* flags);
  void closeReader();

  std::vector<StreamEntry> table;
  int32_t count = 0;
  int32_t audioStream = 0;
  int32_t videoStream = 0;
  FileInput* reader = nullptr;
  JTime start;
  JTime end;
  FileSequence* sequence = nullptr;
  bool seekByTime = true;
  MultiFileInputListener* listener = nullptr;
  uint64_t maxGap = 1000000;

  bool gapMode = false;
  bool gapVideo = false;
  bool gapTemporal = false;
  bool fieldsAlternate = false;
  uint8_t fieldCode = 0x40;
  uint64_t gapTime = 0;
  uint64_t gapStart = 0;
  uint64_t gapEnd = UINT64_MAX;
  uint32_t fillerCount = 0;
  uint64_t stepNumerator = 0;
  uint64_t stepDenominator = 1;
  GapFiller keySlot{nullptr, 0};
  GapFiller otherSlot{nullptr, 0};

  bool referencePending = false;
  GapFiller reference{nullptr, 0};
};
