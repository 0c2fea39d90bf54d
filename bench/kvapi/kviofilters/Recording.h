// Recording.h - the recordings that the file-reading benchmark demuxes: one script of video and
// audio frames, written by our AVI and ASF writers into a temporary folder that goes with the
// process.
//
// Thread safety: none; build and use on one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvbench {

struct ScriptFrame {
  int stream;  // 1 video, 2 audio
  uint32_t size;
  uint64_t time;  // microseconds from the first frame
  bool key;
};

// 720x576 video at 25 frames/s, frames of 4 to 64 KiB (odd and even sizes), a key frame every
// 25th, each followed by a 40 ms audio frame of 640 bytes (8 kHz 16-bit mono), until the
// payload reaches `bytes`.
std::vector<ScriptFrame> recordingScript(uint64_t bytes);

// The payload of every frame: the first `size` bytes of one fixed pattern.
const uint8_t* framePayload();

// Writes `script` with AVIOutput / ASFOutput over a plain file socket at `path`.
void writeOurAvi(const std::string& path, const std::vector<ScriptFrame>& script);
void writeOurAsf(const std::string& path, const std::vector<ScriptFrame>& script);

// A fresh folder under $KV_BENCH_DIR (default: the system's temporary folder), removed with
// everything in it by the destructor.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string file(const char* name) const { return (path / name).string(); }

 private:
  std::filesystem::path path;
};

}  // namespace kvbench
