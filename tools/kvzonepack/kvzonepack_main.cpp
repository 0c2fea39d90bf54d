// kvzonepack_main.cpp - packs a compiled time-zone tree into the zone file of the time-line control.
//
// Usage: kvzonepack <zoneinfo folder> <output file>
// One record per zone of the tree (ZoneTree.h), in name order. A zone that cannot be read or
// packed stops the run: exit status 1, with the file and the reason on standard error, and no
// output written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/generatedfile/GeneratedFile.h"
#include "tools/kvzonepack/TzifFile.h"
#include "tools/kvzonepack/ZonePacking.h"
#include "tools/kvzonepack/ZoneTree.h"

namespace fs = std::filesystem;

namespace {

bool packZone(const ZoneFile& zone, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(zone.path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TzifData data;
  return readTzif(bytes.data(), bytes.size(), data, error) && appendZoneRecord(zone.name, data, out, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvzonepack <zoneinfo folder> <output file>\n");
    return 1;
  }
  std::vector<ZoneFile> zones;
  try {
    zones = listZoneFiles(argv[1]);
  } catch (const fs::filesystem_error& error) {
    std::fprintf(stderr, "kvzonepack: %s\n", error.what());
    return 1;
  }
  if (zones.empty()) {
    std::fprintf(stderr, "kvzonepack: no TZif files under %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> packed;
  for (const ZoneFile& zone : zones) {
    std::string error;
    if (!packZone(zone, packed, error)) {
      std::fprintf(stderr, "kvzonepack: %s: %s\n", zone.path.string().c_str(), error.c_str());
      return 1;
    }
  }
  if (!writeGeneratedFile(argv[2], packed.data(), packed.size())) {
    std::fprintf(stderr, "kvzonepack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
