// FileInput.h - the reader of every media file kind: frames one by one, loops, seeks, and the
// factories that choose the reader for a file.
//
// A reader owns its file socket from construction and holds a FileInfo for its whole life:
// either its own (built by the reader, deleted with it) or a shared one handed in by its owner
// (the cache, or the FileInfo whose openInput built the reader), which the destructor gives
// back through FileInfo::releaseReader. Stream numbers are 1-based. A user calls readHeader,
// then read of exactly the payload size or skip of it, then readHeader again; seekToIndex and
// seekToTime leave the reader as a readHeader of the frame they positioned would.
//
// A concrete reader calls the FileInput constructor with its socket (and a shared FileInfo when
// it has one), or setFileInfo once it has built its own, and allocateFrameCounters once it
// knows the stream count. When a concrete constructor raises, the base destructor still deletes
// the socket and gives back or deletes the FileInfo set so far.
//
// Thread safety: a reader is used by one thread at a time; readers of one shared FileInfo may
// run on different threads (FileInfo.h).
#pragma once

#include <cstdint>
#include <memory>

class FileInfo;
class FileReadAhead;
class JFileSocket;

class FileInput {
 public:
  // Frees the frame counters, deletes the socket, then gives back (shared) or deletes the
  // FileInfo.
  virtual ~FileInput();
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  // With `loop` set, the end of the data takes the reader back to the first frame.
  virtual void setLoop(bool loop);
  // Position at frame `frame` of `stream` (the nearest key frame at or before it with
  // `toKeyFrame`); the frame's time and flags go to the outputs. Returns the payload size of
  // the frame now positioned, 0 when the seek failed. The base does not seek and returns 0.
  virtual uint32_t seekToIndex(int stream, uint32_t frame, uint64_t* time, uint32_t* flags, bool toKeyFrame);
  // The same for the frame of `stream` at `time` microseconds.
  virtual uint32_t seekToTime(int stream, uint64_t time, uint64_t* timeOut, uint32_t* flags, bool toKeyFrame);
  // Reads the next frame header: 0 a header was read and its payload is next; 1 the reader went
  // back to the first frame (loop set) and read its header; -1 an error or the end without
  // loop; -2 the end of the data without loop (ASF). `time` and `flags` may be null.
  virtual int readHeader(int* stream, uint32_t* size, uint64_t* time, uint32_t* flags) = 0;
  // Reads up to `size` bytes from the socket (through the read-ahead when the reader has one);
  // returns the count read (less only at the end of the file). Raises the socket's JSysError.
  virtual uint32_t read(void* buffer, uint32_t size);
  // Moves `size` bytes forward in the file.
  virtual void skip(uint32_t size);
  // Closes the socket (and forgets the read-ahead's block: later reads fail as the socket does).
  virtual void close();
  // Whether the frame whose header was read last is a key frame; the base answers true.
  virtual bool isKeyFrame();

  // True when stream record `stream` exists, has a descriptor and `size` is at most its
  // descriptor's largest frame (StreamInfo::maxFrameSize). Otherwise logs "Invalid frame header
  // in file ..." at level 11 and returns false.
  bool checkFrameSize(int stream, uint32_t size) const;
  // The file name kept by the FileInfo; empty without one.
  const char* fileName() const;
  FileInfo* getFileInfo() const { return fileInfo; }
  // The number of the last frame read from `stream` (1-based), -1 before the first frame or for
  // a stream the reader has no counter for.
  int32_t frameCounter(int stream) const;

  // The reader that the file's first bytes call for, positioned as that reader expects, or null
  // (nothing built, the socket stays the caller's). On success the reader owns the socket and
  // has `loop` set. Errors propagate: one raised while the first bytes are read leaves the
  // socket the caller's; one raised by the reader's constructor deletes it with the partly
  // built reader.
  static FileInput* create(JFileSocket* file, bool loop);
  // The reader of file-type code `type`: 0 by content (reduced test), 1 ASF, 3 AVI, 6 MP3,
  // 7 WAVE; null for any other code. Ownership and errors as create.
  static FileInput* createByType(JFileSocket* file, bool loop, int type);

 protected:
  // Owns `file` from now on. With `info`, the reader shares it (`shared` true: given back through
  // releaseReader) or owns it (`shared` false).
  explicit FileInput(JFileSocket* file, FileInfo* info = nullptr, bool shared = false);
  // Sets the FileInfo, as the constructor does. REQUIRES: none was set.
  void setFileInfo(FileInfo* info, bool shared);
  // One counter per stream, each -1. REQUIRES: called once.
  void allocateFrameCounters(int streams);
  // From now on read and skip go through `readAhead`, at `position`; the reader positions and
  // reads its heads through it too, never through the socket.
  void startReadAhead(uint64_t position);

  bool loop = true;
  int32_t* frameCounters = nullptr;  // last frame read per stream (stream n at n - 1), -1 none
  FileInfo* fileInfo = nullptr;
  bool sharedInfo = false;
  JFileSocket* file;
  std::unique_ptr<FileReadAhead> readAhead;  // null: read and skip use the socket

 private:
  int counterCount = 0;
};
