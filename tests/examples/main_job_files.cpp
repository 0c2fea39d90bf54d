// main_job_files.cpp - checks what the main job wrote into a folder:
//
//   main_job_files FOLDER FRAMES TOLERANCE
//
// live.png and playback.png decode (libpng) to 720 x 576 pictures of more than a few colours (not
// an unpainted window), and live.asf reads (the suite's own reader) as a video recording of FRAMES
// frames, within TOLERANCE. Every file is non-empty. Prints one line per file; exits 0 when all
// hold, 1 otherwise.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"

namespace {

constexpr uint32_t kWidth = 720;
constexpr uint32_t kHeight = 576;
constexpr size_t kFewColours = 8;

bool fail(const std::string& file, const std::string& text) {
  std::printf("FAIL %s: %s\n", file.c_str(), text.c_str());
  return false;
}

bool nonEmpty(const std::string& path) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  return !error && bytes > 0;
}

bool checkPicture(const std::string& path) {
  if (!nonEmpty(path)) return fail(path, "missing or empty");
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return fail(path, "not a PNG file");
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t{image.width} * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return fail(path, image.message);
  if (image.width != kWidth || image.height != kHeight)
    return fail(path, std::to_string(image.width) + " x " + std::to_string(image.height) + ", not 720 x 576");
  const std::set<uint32_t> colours(pixels.begin(), pixels.end());
  if (colours.size() <= kFewColours) return fail(path, std::to_string(colours.size()) + " colours: no picture");
  std::printf("ok %s: 720 x 576, %zu colours\n", path.c_str(), colours.size());
  return true;
}

bool checkRecording(const std::string& path, long frames, long tolerance) {
  if (!nonEmpty(path)) return fail(path, "missing or empty");
  FileInput* input = nullptr;
  try {
    input = FileInput::create(new JFileSocket(path.c_str(), 0, true), false);
  } catch (JError* error) {
    char text[512];
    error->describe(text, sizeof text);
    delete error;
    return fail(path, text);
  }
  if (input == nullptr) return fail(path, "not a recording of a known kind");
  const FileInfo* info = input->getFileInfo();
  const long count = info->videoStream != 0 ? static_cast<long>(info->videoFrameCount()) : -1;
  delete input;
  if (count < frames - tolerance || count > frames + tolerance)
    return fail(path, std::to_string(count) + " video frames, not " + std::to_string(frames));
  std::printf("ok %s: %ld video frames\n", path.c_str(), count);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: main_job_files FOLDER FRAMES TOLERANCE\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long frames = std::strtol(argv[2], nullptr, 10);
  const long tolerance = std::strtol(argv[3], nullptr, 10);
  bool ok = checkPicture(folder + "/live.png");
  ok = checkPicture(folder + "/playback.png") && ok;
  ok = checkRecording(folder + "/live.asf", frames, tolerance) && ok;
  return ok ? 0 : 1;
}
