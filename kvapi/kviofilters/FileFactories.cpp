// FileFactories.cpp - the choice of reader, writer and FileInfo kind for a media file.
#include <string>

#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/ASFIO/ASFInput.h"
#include "kvapi/kviofilters/ASFIO/ASFOutput.h"
#include "kvapi/kviofilters/AVIIO/AVIFileInfo.h"
#include "kvapi/kviofilters/AVIIO/AVIInput.h"
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/FileOutput.h"
#include "kvapi/kviofilters/MP3/MP3FileInfo.h"
#include "kvapi/kviofilters/MP3/MP3Input.h"
#include "kvapi/kviofilters/MP3/MP3Output.h"
#include "kvapi/kviofilters/WAVEIO/WAVEFileInfo.h"
#include "kvapi/kviofilters/WAVEIO/WAVEInput.h"
#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/core/TextCase.h"

namespace {

constexpr uint32_t kMpegProgramStream = 0xBA010000;  // 00 00 01 BA

// The next four bytes as a little-endian value; bytes past the end of the file count as 0.
uint32_t readMagic(JFileSocket* file) {
  uint8_t bytes[4] = {};
  int32_t done = 0;
  while (done < 4) {
    const int32_t got = file->read(bytes + done, 4 - done);
    if (got <= 0) break;
    done += got;
  }
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// The first byte 0xFF and the top three bits of the second set: an MPEG audio frame sync.
bool isMpegAudioSync(uint32_t magic) { return (magic & 0xE0FF) == 0xE0FF; }

enum class Content { kUnknown, kWave, kAvi, kAsf, kMp3 };

// Reads the first bytes of the file and leaves the socket where the parser of that kind starts:
// after the form type for WAVE, just after "RIFF" for AVI, after the first four bytes for ASF
// and MP3. `magic` receives the first four bytes.
Content probeContent(JFileSocket* file, uint32_t* magic) {
  *magic = readMagic(file);
  if (*magic == kMpegProgramStream || *magic == FileInfo::kKindPublishedAsf) return Content::kUnknown;
  if (*magic == FileInfo::kKindRiff) {
    file->skip(4);  // the RIFF size
    if (readMagic(file) == FileInfo::kKindWave) return Content::kWave;
    file->seek(-8, 1);
    return Content::kAvi;
  }
  if (*magic == FileInfo::kKindAsf) return Content::kAsf;
  if (isMpegAudioSync(*magic)) return Content::kMp3;
  return Content::kUnknown;
}

// Applies the loop flag to a new reader; null passes through.
FileInput* withLoop(FileInput* reader, bool loop) {
  if (reader) reader->setLoop(loop);
  return reader;
}

// The readers of the file-type codes other than 0; each reads the file's magic itself.
struct ReaderType {
  int type;
  FileInput* (*open)(JFileSocket* file);
};

constexpr ReaderType kReaderTypes[] = {
    {1, [](JFileSocket* file) -> FileInput* { return new ASFInput(file, uint32_t{0}); }},
    {3, [](JFileSocket* file) -> FileInput* { return new AVIInput(file, uint32_t{0}); }},
    {6, [](JFileSocket* file) -> FileInput* { return new MP3Input(file, uint32_t{0}); }},
    {7, [](JFileSocket* file) -> FileInput* { return new WAVEInput(file, uint32_t{0}); }},
};

// The writers by lower-case file-name extension.
struct WriterExtension {
  const char* extension;
  FileOutput* (*open)(JSocket* file, const char* name);
};

constexpr WriterExtension kWriterExtensions[] = {
    {"asf", [](JSocket* file, const char* name) -> FileOutput* { return new ASFOutput(file, name); }},
    {"asfv2", [](JSocket* file, const char* name) -> FileOutput* { return new ASFOutput(file, name); }},
    {"avi", [](JSocket* file, const char* name) -> FileOutput* { return new AVIOutput(file, name); }},
    {"mp3", [](JSocket* file, const char* name) -> FileOutput* { return new MP3Output(file, name); }},
    {"wav", [](JSocket* file, const char* name) -> FileOutput* { return new WAVEOutput(file, name); }},
};

}  // namespace

FileInput* FileInput::create(JFileSocket* file, bool loop) {
  uint32_t magic = 0;
  switch (probeContent(file, &magic)) {
    case Content::kWave: return withLoop(new WAVEInput(file, FileInfo::kKindWave), loop);
    case Content::kAvi: return withLoop(new AVIInput(file, FileInfo::kKindRiff), loop);
    case Content::kAsf: return withLoop(new ASFInput(file, magic), loop);
    case Content::kMp3: return withLoop(new MP3Input(file, magic), loop);
    case Content::kUnknown: break;
  }
  return nullptr;
}

FileInput* FileInput::createByType(JFileSocket* file, bool loop, int type) {
  if (type == 0) {
    const uint32_t magic = readMagic(file);
    if (magic == FileInfo::kKindRiff) return withLoop(new AVIInput(file, magic), loop);
    if (magic == FileInfo::kKindAsf) return withLoop(new ASFInput(file, magic, false), loop);
    if (isMpegAudioSync(magic)) return withLoop(new MP3Input(file, magic), loop);
    return nullptr;
  }
  for (const ReaderType& entry : kReaderTypes)
    if (entry.type == type) return withLoop(entry.open(file), loop);
  return nullptr;
}

FileOutput* FileOutput::create(JSocket* file, const char* fileName, const char* name) {
  const std::string whole = fileName ? fileName : "";
  const size_t dot = whole.rfind('.');
  const std::string extension = dot == std::string::npos ? whole : whole.substr(dot + 1);
  for (const WriterExtension& entry : kWriterExtensions)
    if (equalsIgnoringCase(extension, entry.extension)) return entry.open(file, name);
  return nullptr;
}

FileInfo* FileInfo::build(JFileSocket* file, const char* path) {
  uint32_t magic = 0;
  switch (probeContent(file, &magic)) {
    case Content::kWave: return new WAVEFileInfo(file, kKindWave, path);
    case Content::kAvi: return new AVIFileInfo(file, kKindRiff, path);
    case Content::kAsf: return new ASFFileInfo(file, magic, path, true);
    case Content::kMp3: return new MP3FileInfo(file, magic, path);
    case Content::kUnknown: break;
  }
  return nullptr;
}
