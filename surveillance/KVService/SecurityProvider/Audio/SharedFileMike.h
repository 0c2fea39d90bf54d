// SharedFileMike.h - the shared source that plays a list of recorded audio files (a "file"
// description) as one live stream.
//
// The description's file-name text lists the files, separated by commas. The first client opens
// the current file (seeking to the kept position and frame) and starts the source's thread,
// which moves to the next file at each end of file: the clients are told linkDown with the
// reason "EOF", then linkUp with the new file's stream. After the last file the list starts again
// when the description loops; otherwise the thread ends, the end event is set and the clients
// stay attached without a stream. The last client to leave closes the file and keeps the place
// (file, position, frame) for the next client; the description then lists the files starting
// with the current one.
//
// Errors: a file that cannot be opened when the first client attaches leaves the source without
// a stream (logged "Exception CATCH"); during playing it is skipped after 100 ms. When no file
// of the list opens in one full pass the thread ends.
//
// Thread safety: as SharedMike. removeClient stops the thread while it holds the listeners lock;
// the thread therefore takes that lock only by trying, between 100 ms sleeps, and gives up as
// soon as it is asked to stop.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "surveillance/KVService/SecurityProvider/Audio/SharedMike.h"

class ASFPlayer;

class SharedFileMike : public SharedMike, public JThread {
 public:
  // The description's end event becomes this source's own end event.
  SharedFileMike(const MikeDesc& description, uint32_t mask, const std::string& name);
  // Stops the thread and closes the file.
  ~SharedFileMike() override;

  void addClient(int32_t& id, LinkNotifier* notifier, uint32_t context, bool persistent, bool blocking) override;
  int32_t removeClient(int32_t& id) override;
  void pause() override;
  void play() override;
  // Refreshes position, frame and the rotated file list from the open file, then copies.
  void getDesc(MikeDesc& out) override;
  // The current file and its bit rate (8 x the descriptor's bytes per second); both unchanged
  // while no file is open.
  void getCurrentFile(std::string& fileName, int32_t& bitRate);

  // The entries of a comma-separated list: trailing commas dropped, then every piece between
  // commas, empty pieces included ("a,,b" gives three, "" one empty entry).
  static std::vector<std::string> splitFileList(const std::string& text);

  const std::vector<std::string>& getFiles() const { return files; }
  // Set when the list has ended without looping; never reset by the source.
  JFlag& getEndEvent() { return *endEvent; }

 private:
  void run() override;
  // Opens files[index] and takes its stream and format. REQUIRES: the object lock is held.
  void openPlayer();
  // Position, frame and rotated list from the open file. REQUIRES: the object lock, a player.
  void refreshDesc();
  std::string rotatedFileNames() const;
  // Moves to the next file that opens; false when the thread is to end.
  bool advance();
  // linkDown(reason) or linkUp(stream) of every client in id order; nobody is removed.
  void tellAll(JError* reason, bool up);
  void stopThread();
  void closePlayer();

  JFlag wakeEvent;
  std::vector<std::string> files;
  uint32_t index = 0;
  std::atomic<uint32_t> stopFlag{0};
  std::unique_ptr<JFlag> endEvent;
  std::unique_ptr<ASFPlayer> player;
};
