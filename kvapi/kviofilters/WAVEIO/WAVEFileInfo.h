// WAVEFileInfo.h - the description of a WAVE file: one PCM stream read as 25 ms frames.
//
// Frame i of the data starts at dataStart + i x frameSize, frameSize being nSamplesPerSec / 40
// sample frames of nBlockAlign bytes. The stream (stream 1, the audio stream) has no index; its
// frame count is ceil(dataSize / frameSize). A "data" chunk of size 0 marks a file still being
// written: such a file is read as growing (indexWhileReading is the growing flag).
//
// The parser rejects with JTextError "invalid wave format": a form type other than "WAVE", a
// "fmt " chunk shorter than 16 bytes or cut short by the file's end, a PCM format chunk of 18
// bytes with a non-zero cbSize, a "data" chunk without a "fmt " chunk before it, a format that
// gives frames of 0 bytes or of more than 1 MiB, and a file that ends before its "data" chunk.
// A "data" size past the end of the file is cut to the bytes the file holds.
//
// Thread safety: as FileInfo.
#pragma once

#include <cstdint>

#include "kvapi/kviofilters/FileInfo.h"

class JFileSocket;

class WAVEFileInfo : public FileInfo {
 public:
  // Parses the header of `file`. With `kind` FileInfo::kKindWave the socket stands just after
  // the form type; otherwise the 12 RIFF bytes are read first. Leaves the socket at the data.
  // Raises "invalid wave format" and the socket's errors.
  WAVEFileInfo(JFileSocket* file, uint32_t kind, const char* name);
  // The writer's form: kind "WAVE", index collection on, one empty stream record.
  explicit WAVEFileInfo(const char* name);

  // Reopens the file and returns a WAVEInput sharing this FileInfo, at the data start.
  FileInput* openInput() override;

  uint32_t frameSize = 0;  // bytes of one 25 ms frame
  uint32_t dataStart = 0;  // file position of the first data byte
};
