// AVIFileInfo.h - the description of an AVI file: its streams from "hdrl", where "movi" begins,
// and the frame index from "idx1".
//
// Stream records follow the accepted "strl" lists (at most 16): enabled "vids" and "auds"
// streams; the data chunks "nn.." belong to stream nn + 1. Each stream with "idx1" entries gets
// a position index (kind 1) whose positions are the file positions of the chunk headers, bit 63
// marking key video chunks. A file whose movi size is 0 (a recording that was not finished) is
// read to the end of the file and indexed while reading.
//
// The parser rejects, with JTextError: a file that does not begin "RIFF" size "AVI " ("Not an
// AVI file"); a first list other than "hdrl", or one cut short ("Invalid AVI file : no header");
// a header list above 1 MiB ("Invalid AVI file : header too bug"); a list that does not begin
// with "avih" of 56 bytes or more ("Missing AVI compatibility header"); a "strl" list whose
// first chunk is not "strh" of 56 bytes or more ("bad type for stream header"), whose "strf" is
// missing or too short for its stream ("Missing stream format", "Missing audio stream format");
// a file that ends before "movi" ("Invalid AVI file : no movi"). A chunk whose size runs past
// its list counts as cut short. "idx1" entries of unknown streams are passed over.
//
// Thread safety: as FileInfo.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kviofilters/AVIIO/AVIFormat.h"
#include "kvapi/kviofilters/FileInfo.h"

class JFileSocket;

class AVIFileInfo : public FileInfo {
 public:
  // Parses `file`: with `kind` FileInfo::kKindRiff the socket stands just after "RIFF",
  // otherwise "RIFF" is read first. The full form also reads "idx1"; `headersOnly` stops after
  // the headers (and treats an audio stream whose chunk is 0 as absent). Leaves the socket at
  // the movi start. Raises the texts above and the socket's errors.
  AVIFileInfo(JFileSocket* file, uint32_t kind, const char* name, bool headersOnly = false);
  // The writer's form: kind "RIFF", index collection on, stream 1 video and stream 2 audio with
  // empty timed indexes.
  explicit AVIFileInfo(const char* name);

  // Reopens the file and returns an AVIInput sharing this FileInfo, at the movi start.
  FileInput* openInput() override;
  // dwWidth and dwHeight of "avih" when the video stream has a descriptor; a writer's FileInfo,
  // which has no header list, answers from the descriptor.
  const StreamBitmapHeader* videoSize(uint32_t* width, uint32_t* height) override;

  std::vector<uint8_t> headerList;  // the "hdrl" list after its type
  AviStreamHeader videoHeader{};    // the last enabled "vids" stream's "strh"
  AviStreamHeader audioHeader{};    // the last enabled "auds" stream's "strh"
  uint64_t moviStart = 0;           // file position after the "movi" list type

 private:
  void readHeaderList(JFileSocket* file, uint32_t kindValue);
  void parseStreams();
  void findMovi(JFileSocket* file);
  void readIndex(JFileSocket* file);
  void fillIndex(const std::vector<AviIndexEntry>& entries);
  // Forgets an audio stream whose descriptor gives no chunk.
  void dropUnsizedAudio();
};
