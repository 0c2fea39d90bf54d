// FileInput.cpp - the state and default operations shared by every media file reader.
#include "kvapi/kviofilters/FileInput.h"

#include <algorithm>
#include <cstdio>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileReadAhead.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace {

constexpr const char* kSource = "kvapi/kviofilters/FileInput";
// Socket transfers take signed 32-bit counts.
constexpr uint32_t kLargestTransfer = 0x40000000;

}  // namespace

FileInput::FileInput(JFileSocket* file, FileInfo* info, bool shared) : fileInfo(info), sharedInfo(shared), file(file) {}

// The FileInfo goes last and is not touched afterwards, since releaseReader may delete it. A
// reader without one, such as one whose constructor raised before setFileInfo, stops after freeing
// its counters and socket.
FileInput::~FileInput() {
  delete[] frameCounters;
  delete file;
  if (!fileInfo) return;
  if (sharedInfo) {
    fileInfo->releaseReader(this);
  } else {
    delete fileInfo;
  }
}

void FileInput::setFileInfo(FileInfo* info, bool shared) {
  fileInfo = info;
  sharedInfo = shared;
}

// At least one element is allocated, so frameCounters is non-null even for 0 streams. counterCount
// keeps the real number, which makes frameCounter answer -1 for stream 1 in that case.
void FileInput::allocateFrameCounters(int streams) {
  delete[] frameCounters;
  counterCount = std::max(streams, 0);
  frameCounters = new int32_t[std::max(streams, 1)];
  std::fill_n(frameCounters, std::max(streams, 1), -1);
}

void FileInput::setLoop(bool value) { loop = value; }

uint32_t FileInput::seekToIndex(int, uint32_t, uint64_t*, uint32_t*, bool) { return 0; }

uint32_t FileInput::seekToTime(int, uint64_t, uint64_t*, uint32_t*, bool) { return 0; }

void FileInput::startReadAhead(uint64_t position) {
  readAhead = std::make_unique<FileReadAhead>(*file);
  readAhead->seek(position);
}

uint32_t FileInput::read(void* buffer, uint32_t size) {
  if (readAhead) return readAhead->read(buffer, size);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    // The socket may deliver less than asked, so the loop continues until the request is filled or
    // a read returns nothing. The cap keeps the cast positive: a size of 0x90000000 goes out as
    // 0x40000000, 0x40000000 and 0x10000000.
    const int32_t got = file->read(out + done, static_cast<int32_t>(std::min(size - done, kLargestTransfer)));
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

void FileInput::skip(uint32_t size) {
  if (readAhead) {
    readAhead->skip(size);
    return;
  }
  while (size > 0) {
    // A skip of 3000000000 bytes would turn negative as a signed 32-bit count, so it is made in
    // steps of 1073741824, 1073741824 and 852516352.
    const uint32_t step = std::min(size, kLargestTransfer);
    file->skip(static_cast<int32_t>(step));
    size -= step;
  }
}

void FileInput::close() {
  if (readAhead) readAhead->discard();
  file->close();
}

bool FileInput::isKeyFrame() { return true; }

// A missing FileInfo, stream or descriptor counts as a bad frame, just like an oversized one.
// Nothing is raised, so the caller must act on the false result.
bool FileInput::checkFrameSize(int stream, uint32_t size) const {
  const StreamRecord* record = fileInfo ? fileInfo->stream(stream) : nullptr;
  if (record && record->descriptor && size <= StreamInfo::maxFrameSize(record->descriptor)) return true;
  char message[1024];
  std::snprintf(message, sizeof message, "Invalid frame header in file %s: stream number=%i, frame size=%u bytes\n",
                fileName(), stream, size);
  log(11, message, kSource, 151, "FileInput", nullptr);
  return false;
}

int32_t FileInput::frameCounter(int stream) const {
  if (!frameCounters || stream < 1 || stream > counterCount) return -1;
  return frameCounters[stream - 1];
}

// The result is never null, which lets checkFrameSize format it with %s even before a FileInfo is
// set. The pointer belongs to the FileInfo and must not outlive it.
const char* FileInput::fileName() const { return fileInfo ? fileInfo->fileName() : ""; }
