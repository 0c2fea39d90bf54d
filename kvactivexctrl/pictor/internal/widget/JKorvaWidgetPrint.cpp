// JKorvaWidgetPrint.cpp - printing the current picture, centred on the page at the printer's
// resolution, with a title at the page's top-left corner.
#include <memory>
#include <vector>

#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb.h"
#include "kvapi/kvcodec/Decoder.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"

namespace {

// Pixels per inch of the window's context, 96 when it has none.
int screenPixelsPerInch(HWND window, int index) {
  const HDC dc = GetDC(window);
  if (dc == 0) return 96;
  const int perInch = GetDeviceCaps(dc, index);
  ReleaseDC(window, dc);
  // A result above zero is guaranteed, so printPicture can divide by it.
  return perInch > 0 ? perInch : 96;
}

}  // namespace

int JKorvaWidget::printPicture(HDC printer, const char16_t* title) {
  JAutoLock hold(m_lock);
  if (m_mode < 1 || m_mode > 5) return 2;
  // Row length in pixels, rounded up to a multiple of 64: 720 becomes 768.
  const int rounded = (m_pictureWidth + 63) / 64 * 64;
  // Declared outside the try block so that the surface stays locked until the function returns; in
  // modes 2 and 4 pixels points straight into it during the stretch.
  std::unique_ptr<SurfaceLock> locked;
  std::vector<uint32_t> converted;
  const void* pixels = nullptr;
  try {
    if (m_mode == 1) {
      pixels = m_decoder != nullptr ? m_decoder->getOutputBuffer() : nullptr;
    } else if (m_picture != nullptr) {
      locked = std::make_unique<SurfaceLock>(*m_picture);
      pixels = locked->base();
      // These modes hold YCbCr, so the picture is converted into a 32-bit RGB copy and pixels is
      // redirected to that.
      if (m_mode == 3 || m_mode == 5) {
        // Rows as long as the picture description says, so the stretch never reads past them.
        converted.assign(static_cast<size_t>(rounded) * static_cast<size_t>(m_pictureHeight), 0);
        mmxYCbCrToRgb32(locked->base(), reinterpret_cast<uint8_t*>(converted.data()), locked->pitch(), rounded * 4, 0,
                        static_cast<uint32_t>(m_pictureWidth), 0, static_cast<uint32_t>(m_pictureHeight));
        pixels = converted.data();
      }
    }
  } catch (const JDDException&) {
    return 0;
  }
  if (pixels == nullptr) return 0;
  // Keeps the size the picture has on screen: at 600 printer and 96 screen pixels per inch the
  // scale is 6.25, and 640 pixels become 4000.
  const double scaleX =
      static_cast<double>(GetDeviceCaps(printer, LOGPIXELSX)) / screenPixelsPerInch(m_window, LOGPIXELSX);
  double scaleY = static_cast<double>(GetDeviceCaps(printer, LOGPIXELSY)) / screenPixelsPerInch(m_window, LOGPIXELSY);
  // Here the picture holds one field with half the lines, so doubling the vertical scale restores
  // its proportions.
  if (m_decoder != nullptr && m_decoder->getScale() == 0 && m_decoder->getParity() != 0) scaleY *= 2.0;
  const int pageWidth = GetDeviceCaps(printer, HORZRES), pageHeight = GetDeviceCaps(printer, VERTRES);
  RECT target;
  // Half the scaled size is taken off the page centre: on a page 4960 wide, a width of 4000 runs
  // from 2480 - 2000 = 480 to 4480.
  target.left = pageWidth / 2 - static_cast<LONG>(m_pictureWidth * scaleX / 2);
  target.top = pageHeight / 2 - static_cast<LONG>(m_pictureHeight * scaleY / 2);
  target.right = target.left + static_cast<LONG>(m_pictureWidth * scaleX);
  target.bottom = target.top + static_cast<LONG>(m_pictureHeight * scaleY);
  m_gdiPicture.stretchDibToDc(printer, pixels, m_sourceRect, target, DIB_RGB_COLORS, SRCCOPY);
  int length = 0;
  while (title != nullptr && title[length] != 0) ++length;
  // Written after the picture, so the title stays on top where the two overlap.
  if (length > 0) TextOutW(printer, 0, 0, title, length);
  return 0;
}
