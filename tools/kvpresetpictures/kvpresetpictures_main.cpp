// kvpresetpictures_main.cpp - writes the preset pictures of the monitor manager as a C++ source.
//
// Usage: kvpresetpictures <output.cpp>
// One picture per preset family and video standard; the families in the order of the monitor
// manager's PresetFamily. Exit status 0, or 1 with the reason on standard error (and no source
// written).
#include <cstdio>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tools/generatedfile/GeneratedFile.h"
#include "tools/kvpresetpictures/PresetPictureArt.h"
#include "tools/kvpresetpictures/PresetPictureEncoding.h"
#include "tools/kvpresetpictures/PresetPictureSource.h"

namespace {

struct FamilyText {
  const char* name;
  const char* text;
};

constexpr FamilyText kFamilies[] = {{"Network", "NETWORK SOURCE LOST"},    {"File", "FILE SOURCE LOST"},
                                    {"OpenChannel", "NO SIGNAL"},          {"Idle", "NO VIDEO"},
                                    {"FormatMismatch", "FORMAT MISMATCH"}, {"ClosedChannel", "CHANNEL CLOSED"}};

constexpr VideoStandardSize kStandards[2] = {{false, 720, 576}, {true, 720, 486}};  // 50 Hz, 60 Hz

std::vector<PresetFamilyFrames> encodeAll() {
  std::vector<PresetFamilyFrames> families;
  for (const FamilyText& family : kFamilies) {
    PresetFamilyFrames frames{family.name, {}};
    for (size_t rate = 0; rate < 2; ++rate) {
      const VideoStandardSize& standard = kStandards[rate];
      frames.frames[rate] =
          encodePresetFrame(standard, drawPresetField(family.text, standard.width, standard.height / 2));
    }
    families.push_back(std::move(frames));
  }
  return families;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvpresetpictures <output.cpp>\n");
    return 1;
  }
  try {
    const std::string source = presetPictureSource(encodeAll());
    if (!writeGeneratedFile(argv[1], source.data(), source.size())) {
      std::fprintf(stderr, "kvpresetpictures: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (JError* error) {
    char text[512];
    error->describe(text, sizeof text);
    delete error;
    std::fprintf(stderr, "kvpresetpictures: %s\n", text);
    return 1;
  }
  return 0;
}
