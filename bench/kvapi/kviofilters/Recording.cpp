// Recording.cpp - the benchmark's frame script, our writers over it, and its scratch folder.
#include "bench/kvapi/kviofilters/Recording.h"

#include <cstdlib>
#include <random>

#include "kvapi/kviofilters/ASFIO/ASFOutput.h"
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

namespace kvbench {

namespace {

// Makes up a list of alternating video and audio frames and writes it through either writer, so
// both files get the same frames. Payloads all come from one shared pattern of kLargestVideo
// bytes, which no frame's size may exceed. The scratch folder houses the files and deletes them
// with itself.
constexpr uint32_t kSmallestVideo = 4096;
constexpr uint32_t kLargestVideo = 65536;
constexpr uint32_t kAudioSize = 640;
constexpr uint64_t kFrameMicros = 40000;

template <typename Output>
void writeScript(Output& out, const std::vector<ScriptFrame>& script) {
  StreamInfo* video = StreamInfo::fromVideoInfo(720, 576, kVideoFormatPalBghi, 2500, 0);
  StreamInfo* audio = StreamInfo::fromWaveFormat(8000, 16, 1, kAudioSize / 2);
  out.addStream(video);
  out.addStream(audio);
  out.begin(nullptr);
  uint32_t mediaTime = 0;
  for (const ScriptFrame& f : script) {
    // Microseconds to milliseconds: frame 25, at 1000000, gets 1000.
    mediaTime = static_cast<uint32_t>(f.time / 1000);
    out.writeSample(f.stream, f.size, framePayload(), mediaTime, 40, f.key, f.time, 0);
  }
}

}  // namespace

std::vector<ScriptFrame> recordingScript(uint64_t bytes) {
  // The fixed seed gives runs of the same build the same frame sizes.
  std::mt19937 random(2026);
  std::uniform_int_distribution<uint32_t> videoSize(kSmallestVideo, kLargestVideo);
  std::vector<ScriptFrame> script;
  uint64_t total = 0;
  // The total is tested before each video and audio pair, so it can pass `bytes` by up to 66175
  // (65536 + 640 - 1); 0 gives an empty script.
  for (uint64_t n = 0; total < bytes; ++n) {
    const ScriptFrame video{1, videoSize(random), n * kFrameMicros, n % 25 == 0};
    script.push_back(video);
    script.push_back({2, kAudioSize, n * kFrameMicros, true});
    total += video.size + kAudioSize;
  }
  return script;
}

const uint8_t* framePayload() {
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> bytes(kLargestVideo);
    // The cast keeps the low byte: i = 2 gives 269, stored as 13.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    return bytes;
  }();
  return pattern.data();
}

void writeOurAvi(const std::string& path, const std::vector<ScriptFrame>& script) {
  AVIOutput out(new JFileSocket(path.c_str(), 2, false), path.c_str());
  writeScript(out, script);
}

void writeOurAsf(const std::string& path, const std::vector<ScriptFrame>& script) {
  ASFOutput out(new JFileSocket(path.c_str(), 2, false), path.c_str());
  writeScript(out, script);
}

ScratchFolder::ScratchFolder() {
  const char* base = std::getenv("KV_BENCH_DIR");
  // The random number keeps runs that share a base folder apart.
  path = (base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
         ("kv-file-reading-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the process.
  std::filesystem::remove_all(path, ignored);
}

}  // namespace kvbench
