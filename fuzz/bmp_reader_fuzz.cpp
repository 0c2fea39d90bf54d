// Feeds arbitrary bytes to the BMP readers as a file: a plane and a bitmap are built or refused,
// and nothing reads past a buffer or allocates without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/BmpReader.h"

namespace {

const std::string& inputPath() {
  // One file, rewritten for every input: the readers take a file name.
  static const std::string path = (std::filesystem::temp_directory_path() / "kv-bmp-reader-fuzz.bmp").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  delete Plane::loadBMP(inputPath().c_str());
  Bitmap* bitmap = nullptr;
  readBMP2Bitmap(inputPath().c_str(), &bitmap, false);
  delete bitmap;
  return 0;
}
