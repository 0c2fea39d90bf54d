// KorvaneBoardRecords.cpp - quantiser masking, group frame sizes and OSD clipping.
#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"

#include <cstring>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"

namespace {

// Prepares the values that board drivers exchange with the hardware: masked quantiser pairs, mean
// frame sizes, fixed-width texts and clipped OSD rectangles. The functions keep no state and
// depend only on their arguments.
constexpr int32_t kOsdColumns = 360;
constexpr uint32_t kReportedSizes = 16;

}  // namespace

korvane_records::QuantiserRequest maskedQuantisers(const int32_t* quantisers, const int32_t* inverses,
                                                   const uint8_t* bandMask) {
  korvane_records::QuantiserRequest request{};
  for (int i = 0; i < korvane_records::kSubbandCount; ++i)
    if (bandMask[i] != 0) {
      // The cast keeps the low 16 bits, so 0x12345 is sent as 0x2345.
      request.quantisers[i] = static_cast<uint16_t>(quantisers[i]);
      request.inverses[i] = static_cast<uint16_t>(inverses[i]);
    }
  return request;
}

uint32_t groupFrameSize(const korvane_records::StatisticsReply& statistics, int32_t temporalLevel) {
  if (temporalLevel <= 0) return statistics.lastFrameSize;
  // Level 2 averages 4 sizes and level 3 averages 8. From level 4 on the group stays at 16, which
  // keeps the loop inside the reported sizes.
  const uint32_t group = temporalLevel >= 4 ? kReportedSizes : 1u << temporalLevel;
  // A 64-bit sum cannot overflow when sixteen 32-bit sizes are added.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < group; ++i) sum += statistics.frameSizes[i];
  return static_cast<uint32_t>(sum / group);
}

void copyFixedText(char* field, size_t size, const char* text) {
  // strnlen stops at `size`, so a longer text is cut and no terminator is written. A null text
  // leaves the field as it was.
  if (text != nullptr) std::memcpy(field, text, strnlen(text, size));
}

std::string fixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

OsdRectangle clipOsdRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t formatCode) {
  const int32_t lines = KorvaneChannel::linesOfStandard(formatCode);
  if (lines != 525 && lines != 625) throw new JTextError("Invalid number of lines", __FILE__, __LINE__);
  const int32_t fieldHeight = lines == 525 ? 240 : 288;
  // With x = 300 a width of 100 becomes 60; with x = 400 it becomes -40, which the return
  // statement turns into 0.
  if (x + width > kOsdColumns) width = kOsdColumns - x;
  if (y + height > fieldHeight) height = fieldHeight - y;
  return {x, y, static_cast<uint32_t>(width > 0 ? width : 0), static_cast<uint32_t>(height > 0 ? height : 0)};
}
