// CVSourceStandards.cpp - the video standard table.
#include "kvactivexctrl/pictor/internal/sources/CVSourceStandards.h"

#include "kvactivexctrl/pictor/internal/sources/SourceAddressText.h"

namespace {

// Looks up video standards by code or by name with a linear scan of one constant table, so a
// returned pointer stays valid for the whole run and must not be freed.
constexpr VideoStandard kStandards[] = {
    {"ntsc_m", 0x2100, 720, 486, 5994},  {"ntsc_n", 0x1101, 720, 486, 5994},   {"ntsc_443", 0x2102, 720, 486, 5994},
    {"ntsc_JP", 0x2103, 720, 486, 5994}, {"pal_bghi", 0x1206, 720, 576, 5000}, {"pal_n", 0x1207, 720, 576, 5000},
    {"pal_m", 0x2208, 720, 576, 5000},   {"pal_443", 0x2209, 720, 576, 5000},  {"pal_d", 0x220A, 720, 576, 5000},
    {"secam", 0x130C, 720, 576, 5000},
};

}  // namespace

const VideoStandard* findVideoStandard(int32_t code) {
  for (const VideoStandard& s : kStandards)
    if (s.code == code) return &s;
  return nullptr;
}

const VideoStandard* findVideoStandardByName(const char* name) {
  for (const VideoStandard& s : kStandards)
    if (equalsNoCase(s.name, name)) return &s;
  return nullptr;
}

// Works from the bits alone, so a code outside the table gets an answer too: 0x1206 gives 625,
// 0x2100 gives 525. With both bits set, 625 wins.
int videoStandardLines(int32_t code) {
  if (code & 0x1000) return 625;
  if (code & 0x2000) return 525;
  return 0;
}
