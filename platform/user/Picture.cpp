// Picture.cpp - copying a picture's layers row by row; nothing is blended.
#include "platform/user/Picture.h"

#include <algorithm>

namespace kvuser {

void drawPicture(const Picture& picture, uint32_t* rows, size_t stride) {
  for (const PictureLayer& layer : picture.layers) {
    const LONG left = std::max<LONG>(layer.clip.left, 0), right = std::min<LONG>(layer.clip.right, picture.width);
    const LONG top = std::max<LONG>(layer.clip.top, 0), bottom = std::min<LONG>(layer.clip.bottom, picture.height);
    for (LONG y = top; y < bottom && left < right; ++y) {
      uint32_t* const into = rows + static_cast<size_t>(y) * stride;
      const LONG sy = y - layer.rect.top;
      // The part of the row the layer's pixels cover (they may lag a resize); the rest is black.
      const LONG covered = layer.pixels == nullptr || sy >= layer.height
                               ? left
                               : std::clamp<LONG>(layer.rect.left + layer.width, left, right);
      if (covered > left)
        std::copy_n(layer.pixels + static_cast<size_t>(sy) * layer.width + (left - layer.rect.left), covered - left,
                    into + left);
      std::fill(into + covered, into + right, 0u);
    }
  }
}

}  // namespace kvuser
