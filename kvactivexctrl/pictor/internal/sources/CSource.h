// CSource.h - the common state of every source part: category, protocol, name, URL, the
// connected and connect-pending flags, and the background connect.
//
// A source part is an audio part (CASource) or a video part (CVSource) derived virtually from
// CSource, so that a part serving both roles (CAVFileSource) holds one common state. CSource
// gives every network and file operation the answer of a part of another kind; concrete classes
// override what they support and implement connect and disconnect.
//
// Background connect: connectAsync runs `connect` on a CAsyncConnect thread that posts
// WM_USER+6 (success) or the part's error message to the target window; endAsync cancels it,
// joining a running attempt.
//
// Thread safety: the control's thread owns the part. connect may run on the background connect
// thread and waitLinkLoss on a link watch thread; `connected` and `connectPending` are atomic so
// that those threads read them safely.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kvactivexctrl/pictor/internal/sources/CFileSource.h"
#include "kvactivexctrl/pictor/internal/sources/CNetSource.h"
#include "platform/win32.h"

class CAsyncConnect;

class CSource : public CNetSource, public CFileSource {
 public:
  CSource() = default;
  // Ends the background connect (joining it).
  ~CSource() override;
  CSource(const CSource&) = delete;
  CSource& operator=(const CSource&) = delete;

  // 0 on success, else an error number (KVErrorCodes.h).
  virtual int connect() = 0;
  // 0; 12 when not connected (network parts).
  virtual int disconnect() = 0;

  // Network operations as parts off the network answer them.
  int getRate() override { return 0; }
  int getMaxRate() override { return 0; }
  void setConnectTimeout(int) override {}
  void cancelConnect() override {}
  int dropConnection() override { return 1; }
  void waitLinkLoss() override {}
  int getQuality() override { return -1; }
  int setQuality(int) override { return 0; }
  int getFrameSize() override { return -1; }
  int getMaxFrameSize() override { return -1; }
  int setMaxFrameSize(int) override { return 0; }
  void setVideoFormat(int) override {}
  int16_t getPort() override { return -1; }
  int getFrameInfoWord() override { return 0; }
  int sendParams(const char*) override { return 0; }
  void getParams(char**) override {}
  void getStat(char**) override {}
  void freeText(char* text) override;

  // File operations as parts that play no file answer them.
  int getVideoFrameCount() override { return -1; }
  int getAudioFrameCount() override { return -1; }
  int getTotalFrames() override { return -1; }
  int getFrame() override { return -1; }
  double getTime() override { return -1.0; }
  double getTotalTime() override { return -1.0; }
  int seekFrame(int) override { return -1; }
  double seekTime(double) override { return -1.0; }
  int setRate(float) override { return -1; }
  void play() override {}
  void pause() override {}
  void step() override {}
  void setLoop(int) override {}
  int isLooping() override { return 0; }

  // Starts a background connect that reports to `window` for source `id` and `partType`
  // (1 audio, 2 video, 3 both), replacing (joining) a previous one. Failures are logged.
  void connectAsync(HWND window, LONG id, SHORT partType);
  // With a background connect pending: clears the flag and deletes (joins) the thread.
  void endAsync();

  // 1 file, 2 network, 3 board, 4 in-process.
  int32_t getCategory() const { return category; }
  // KV_SP_* (PictorEnums.h); 0 for in-process parts.
  int32_t getProtocol() const { return protocol; }
  // UTF-8: server host, file path, "KVBoard_<n>", "SoundCard_<d>", "RawVideo_<n>"...
  const char* getName() const { return name.c_str(); }
  // The address the part was made from.
  const char* getUrl() const { return url.c_str(); }
  bool isConnected() const { return connected.load(); }
  bool isConnectPending() const { return connectPending.load(); }

  // The background connect's report (read by CAsyncConnect).
  HWND getTargetWindow() const { return targetWindow; }
  SHORT getAsyncPartType() const { return asyncPartType; }
  LONG getAsyncSourceId() const { return asyncSourceId; }

 protected:
  // Set by the first of CASource/CVSource to be constructed.
  void setUrl(const char* address) {
    if (url.empty() && address) url = address;
  }

  int32_t category = 0;
  int32_t protocol = 0;
  std::string name;
  std::atomic<bool> connected{false};

 private:
  CAsyncConnect* asyncConnect = nullptr;
  HWND targetWindow = 0;
  SHORT asyncPartType = 0;
  LONG asyncSourceId = -1;
  std::atomic<bool> connectPending{false};
  std::string url;
};
