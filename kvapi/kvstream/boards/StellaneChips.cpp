// StellaneChips.cpp - a four-channel board's chips, their parameters and the OSD palette.
#include <cstdio>
#include <cstring>

#include "kvapi/kvstream/boards/KorvaneBoardRecords.h"
#include "kvapi/kvstream/boards/Stellane.h"

using namespace stellane_ioctl;

namespace {

// Finds the board's chips, reads, writes and lists their parameters, and loads the OSD palette.
// Everything goes through one driver request whose command field selects the action and whose
// buffer is also the reply. readChips runs first and fills the chip list; loadOsdPalette then
// sends text commands through control instead of building requests itself. The limit below bounds
// the scan for chips.
constexpr int kChipLimit = 100;
constexpr int kPaletteEntries = 8;

struct PaletteComponent {
  const char* name;
  int32_t values[kPaletteEntries];
};
// The eight OSD colours as the ADV7177 encoder takes them.
constexpr PaletteComponent kPalette[] = {
    {"CB", {8, 8, 8, 8, 6, 5, 14, 8}}, {"CR", {8, 8, 8, 8, 11, 14, 6, 8}}, {"Y", {4, 7, 11, 14, 3, 5, 2, 1}}};

// Value-initialised, so every field that is not set here goes to the driver as zero.
ChipParamsRequest chipRequest(int32_t chip, uint32_t command, uint32_t count) {
  ChipParamsRequest request{};
  request.chipIndex = static_cast<uint32_t>(chip);
  request.command = command;
  request.count = count;
  return request;
}

ChipParamsRequest parameterRequest(int32_t chip, uint32_t command, const std::string& name) {
  ChipParamsRequest request = chipRequest(chip, command, 1);
  copyFixedText(request.descriptor.name, sizeof request.descriptor.name, name.c_str());
  return request;
}

}  // namespace

// The driver is asked for chip 0, 1, 2 and so on. The first refusal ends the list and is not an
// error, so a board without chips leaves it empty.
void Stellane::readChips() {
  for (int32_t chip = 0; chip < kChipLimit; ++chip) {
    ChipParamsRequest request = chipRequest(chip, kChipName, 0);
    if (!device.request(KV_DRV_IOCTL_CHIPPARAMS, &request, sizeof request, &request, sizeof request)) return;
    const char* name = reinterpret_cast<const char*>(&request) + kChipParamsNameOffset;
    chips.push_back(fixedText(name, sizeof request - kChipParamsNameOffset));
  }
}

void Stellane::loadOsdPalette() {
  char command[64];
  for (const PaletteComponent& component : kPalette)
    for (int entry = 0; entry < kPaletteEntries; ++entry) {
      // Entry 4 of the first component gives "Stellane.ADV7177.OSD CB4=6".
      std::snprintf(command, sizeof command, "Stellane.ADV7177.OSD %s%d=%d", component.name, entry,
                    component.values[entry]);
      control(command, nullptr, 0);
    }
}

bool Stellane::readChipParameter(int32_t chip, const std::string& name, int32_t* value) {
  ChipParamsRequest request = parameterRequest(chip, kReadParameter, name);
  // On failure *value is left untouched.
  if (!device.request(KV_DRV_IOCTL_CHIPPARAMS, &request, sizeof request, &request, sizeof request)) return false;
  *value = request.descriptor.value;
  return true;
}

bool Stellane::writeChipParameter(int32_t chip, const std::string& name, int32_t value) {
  ChipParamsRequest request = parameterRequest(chip, kSetParameter, name);
  request.descriptor.value = value;
  return device.request(KV_DRV_IOCTL_CHIPPARAMS, &request, sizeof request, &request, sizeof request);
}

// Works in two passes: the first request has no room for descriptors and only returns their count,
// the second uses a buffer of the matching size. On failure the list is left empty.
bool Stellane::listChipParameters(int32_t chip, std::vector<std::string>* names) {
  names->clear();
  ChipParamsRequest request = chipRequest(chip, kListParameters, 0);
  if (!device.request(KV_DRV_IOCTL_CHIPPARAMS, &request, sizeof request, &request, sizeof request)) return false;
  const uint32_t count = request.count;
  if (count == 0) return true;
  std::vector<uint8_t> buffer(chipParamsSize(count));
  const ChipParamsRequest header = chipRequest(chip, kListParameters, count);
  // Only the header is copied, up to the first descriptor; the vector has already zeroed the rest.
  std::memcpy(buffer.data(), &header, kChipParamsDescriptorOffset);
  const auto size = static_cast<DWORD>(buffer.size());
  if (!device.request(KV_DRV_IOCTL_CHIPPARAMS, buffer.data(), size, buffer.data(), size)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Descriptors lie 200 bytes apart, so the name of entry 2 starts 400 bytes after the first.
    const char* name = reinterpret_cast<const char*>(buffer.data() + kChipParamsDescriptorOffset + 200 * i);
    names->push_back(fixedText(name, sizeof(ParameterDescriptor::name)));
  }
  return true;
}
