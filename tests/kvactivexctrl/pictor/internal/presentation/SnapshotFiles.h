// SnapshotFiles.h - what the snapshot tests share: a directory of their own, pictures in memory
// and the fields of a BMP file read back by byte offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kvactivexctrl/pictor/internal/presentation/SnapshotFormat.h"

class SnapshotTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // A random part keeps apart the same test run by two builds at once.
    directory = std::filesystem::temp_directory_path() / ("kv-snapshot-" + std::string(test->test_suite_name()) + "-" +
                                                          test->name() + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::string pathOf(const std::string& name) const { return (directory / name).string(); }

  static std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static uint32_t u32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
  }
  static uint16_t u16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  }
  static void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  // A descriptor as the display control fills it for a 32-bit RGB surface of `pixels`.
  static DibDescriptor rgbDescriptor(std::vector<uint8_t>& pixels, int width, int height, int pitch, int bits) {
    DibDescriptor d{};
    d.flags = kDibPitch | (bits == 1 || bits == 4 || bits == 8 ? kDibGreyPalette : 0);
    d.bits = static_cast<uint32_t>(bits);
    d.info.biSize = 40;
    d.info.biWidth = width;
    d.info.biHeight = height;
    d.info.biPlanes = 1;
    d.info.biBitCount = 32;
    d.pixels = pixels.data();
    d.pitch = pitch;
    return d;
  }

  std::filesystem::path directory;
};
