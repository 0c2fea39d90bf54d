// TzifBuilder.h - writes small TZif files (RFC 8536) for the tests of the zone packer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TzifBuilder {
  struct Type {
    int32_t offset;
    bool daylight;
    uint8_t abbreviationIndex;
  };
  std::vector<int64_t> times;
  std::vector<uint8_t> timeTypes;
  std::vector<Type> types;
  std::string abbreviations;
  std::vector<uint8_t> standard, universal;  // indicators, empty or one per type
  std::string footer;

  // Version 1: the 32-bit block only. Version 2: an empty 32-bit block (one UT type, as slim
  // files have), then the 64-bit block and the footer.
  std::vector<uint8_t> build(char version) const {
    std::vector<uint8_t> out;
    if (version == 0) {
      appendBlock(out, 0, 4, *this);
      return out;
    }
    TzifBuilder empty;
    empty.types = {{0, false, 0}};
    empty.abbreviations = std::string("UTC", 4);
    appendBlock(out, version, 4, empty);
    appendBlock(out, version, 8, *this);
    out.push_back('\n');
    out.insert(out.end(), footer.begin(), footer.end());
    out.push_back('\n');
    return out;
  }

 private:
  static void put(std::vector<uint8_t>& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  static void appendBlock(std::vector<uint8_t>& out, char version, int timeWidth, const TzifBuilder& b) {
    out.insert(out.end(), {'T', 'Z', 'i', 'f', static_cast<uint8_t>(version)});
    out.insert(out.end(), 15, 0);
    for (size_t count :
         {b.universal.size(), b.standard.size(), size_t{0}, b.times.size(), b.types.size(), b.abbreviations.size()})
      put(out, count, 4);
    for (int64_t t : b.times) put(out, static_cast<uint64_t>(t), timeWidth);
    out.insert(out.end(), b.timeTypes.begin(), b.timeTypes.end());
    for (const Type& t : b.types) {
      put(out, static_cast<uint32_t>(t.offset), 4);
      out.push_back(t.daylight);
      out.push_back(t.abbreviationIndex);
    }
    out.insert(out.end(), b.abbreviations.begin(), b.abbreviations.end());
    out.insert(out.end(), b.standard.begin(), b.standard.end());
    out.insert(out.end(), b.universal.begin(), b.universal.end());
  }
};

// A zone one hour east of UT with summer time, two changes a year as given.
inline TzifBuilder centralEuropean(std::vector<int64_t> times) {
  TzifBuilder b;
  b.times = std::move(times);
  for (size_t i = 0; i < b.times.size(); ++i) b.timeTypes.push_back(static_cast<uint8_t>(i % 2 == 0 ? 1 : 0));
  b.types = {{3600, false, 0}, {7200, true, 4}};
  b.abbreviations = std::string("CET\0CEST", 9);
  b.standard = {1, 1};
  b.universal = {1, 1};
  b.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
  return b;
}
