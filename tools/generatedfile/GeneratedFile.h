// GeneratedFile.h - writes a file that the build generates, whole or not at all.
//
// The bytes go to the path with ".partial" appended, which is then renamed over the path, so a
// failed run never leaves a partial file that a later build step would take as up to date.
//
// Thread safety: one writer per path.
#pragma once

#include <cstddef>
#include <filesystem>

// True once `size` bytes at `data` are in the file at `path`.
bool writeGeneratedFile(const std::filesystem::path& path, const void* data, size_t size);
