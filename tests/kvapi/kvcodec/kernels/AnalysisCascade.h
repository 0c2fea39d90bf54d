// AnalysisCascade.h - the plane sizes the encoder's analysis cascade uses for test pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace kvkernels {

struct StepSize {
  bool level;  // level step (else vertical step)
  uint32_t width, rows;
};

// Wl[i+1] = ceil(Wl[i]/2), Wh[i+1] = floor(Wl[i]/2), Hl likewise from the field height.
struct PictureGeometry {
  PictureGeometry(uint32_t width, uint32_t fieldHeight) {
    wl.push_back(width);
    wh.push_back(0);
    hl.push_back(fieldHeight);
    for (int i = 0; i < 7; ++i) {
      wh.push_back(wl.back() / 2);
      wl.push_back((wl.back() + 1) / 2);
      hl.push_back((hl.back() + 1) / 2);
    }
  }
  // The eight steps of one component; chroma takes widths one index higher.
  std::vector<StepSize> Cascade(bool chroma) const {
    const int c = chroma ? 1 : 0;
    return {{false, wh[2 + c], hl[0]}, {true, wl[2 + c], hl[0]}, {false, wh[3 + c], hl[1]}, {true, wl[3 + c], hl[1]},
            {false, wh[4 + c], hl[2]}, {true, wl[4 + c], hl[2]}, {false, wh[5 + c], hl[3]}, {false, wl[5 + c], hl[3]}};
  }
  std::vector<uint32_t> wl, wh, hl;
};

// 720 x 576 and 720 x 486 pictures, coded as fields.
inline std::vector<PictureGeometry> DecoderPictures() { return {{720, 288}, {720, 243}}; }

}  // namespace kvkernels
