// ArchiveFixtures.h - shared pieces of the archive model's tests: a per-test folder, whole-file
// reads and writes, and wire round trips through the RPC serialisation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"

namespace archive_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() / ("kvarchive_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                                        std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // The folder in the system's own form, and a file in it joined with "\".
  std::string folder() const { return path.string(); }
  std::string file(const std::string& name) const { return folder() + "\\" + name; }
  // The same file on the host's file system.
  fs::path host(const std::string& name) const { return path / name; }

  fs::path path;
};

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The time of a UTC calendar instant.
inline JTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int microsecond = 0) {
  return JUTCSplitTime(month, day, year, hour, minute, second, microsecond);
}

// The wire text of `object` nested under `member`.
template <class T>
std::string wireText(const T& object, const char* member) {
  JRPCSerialisation s;
  s.writeObject(member, object);
  return s.rawText();
}

// Reads `object` back from `text` under `member`; the text of the error raised, or "".
template <class T>
std::string readWire(const std::string& text, const char* member, T& object) {
  try {
    JRPCDeserialisation d(text.c_str());
    d.readObject(member, object, true);
    return "";
  } catch (JError* error) {
    char buffer[1024];
    error->describe(buffer, sizeof buffer);
    delete error;
    return buffer[0] ? buffer : "error";
  }
}

// Runs `body`; the text of the JError it raised, or "".
template <class Body>
std::string errorText(Body body) {
  try {
    body();
    return "";
  } catch (JError* error) {
    char buffer[1024];
    error->describe(buffer, sizeof buffer);
    delete error;
    return buffer[0] ? buffer : "error";
  }
}

}  // namespace archive_test
