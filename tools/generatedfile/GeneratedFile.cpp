// GeneratedFile.cpp - a write beside the path and a rename.
#include "tools/generatedfile/GeneratedFile.h"

#include <fstream>
#include <system_error>

// Writes beside the target and renames over it. The inner block closes the stream before the
// rename, and a failed open or write returns false with the target untouched.
bool writeGeneratedFile(const std::filesystem::path& path, const void* data, size_t size) {
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}
