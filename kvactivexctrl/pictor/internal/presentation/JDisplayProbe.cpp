// JDisplayProbe.cpp - what the display driver supports, and the display modes it lists.
#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"
#include "platform/kernel/debugout.h"

namespace {

// Asks DirectDraw what the driver can do and records the answers in JDisplay's members.
// probeCapabilities has to run first, because both mode queries return early until it has set
// m_hasDirectDraw. The queries borrow m_draw when it exists and otherwise make a JDraw2 just for
// the call.
constexpr DWORD kYuy2 = kvMakeFourCC('Y', 'U', 'Y', '2');

}  // namespace

void JDisplay::probeCapabilities() {
  JDraw2* draw = nullptr;
  try {
    draw = new JDraw2;
  } catch (const JDDException&) {
    return;
  }
  m_hasDirectDraw = true;
  OutputDebugStringA("\nODS-> Support DDraw2");
  DWORD count = 100;
  // On input count is the room in the array, on output it can be the larger number the driver has.
  // With 120 codes only 100 are stored, so the count is clamped before the loop.
  if (draw->object()->GetFourCCCodes(&count, m_fourCCs) == DD_OK) {
    m_fourCCCount = count < 100 ? count : 100;
    for (DWORD index = 0; index < m_fourCCCount; ++index) {
      if (m_fourCCs[index] != kYuy2) continue;
      m_yuy2Index = static_cast<int>(index);
      m_hasYuy2 = true;
      OutputDebugStringA("Has YUY2 capabilities\n");
      break;
    }
  }
  const DDCAPS& caps = draw->caps();
  const struct {
    DWORD bit;
    bool* flag;
    const char* text;
  } flags[] = {{DDCAPS_BLT, &m_hasBlit, "Support Blit\n\r"},
               {DDCAPS_OVERLAY, &m_hasOverlay, "Support Overlay\n"},
               {DDCAPS_COLORKEY, &m_hasColorKey, "Support colorKey\n"},
               {DDCAPS_OVERLAYSTRETCH, &m_hasOverlayStretch, "Support Stretch+\n"}};
  for (const auto& flag : flags) {
    if (!(caps.dwCaps & flag.bit)) continue;
    *flag.flag = true;
    OutputDebugStringA(flag.text);
  }
  // The alignment members keep their earlier values when the driver does not set the matching bit.
  if (caps.dwCaps & DDCAPS_ALIGNSIZESRC) m_alignSizeSrc = caps.dwAlignSizeSrc;
  if (caps.dwCaps & DDCAPS_ALIGNSIZEDEST) m_alignSizeDest = caps.dwAlignSizeDest;
  m_minOverlayStretch = caps.dwMinOverlayStretch;
  m_maxOverlayStretch = caps.dwMaxOverlayStretch;
  delete draw;
}

// Writing -1 first makes it the answer on each failing path: no DirectDraw, no object, or a
// throwing query.
void JDisplay::GetCurrentDisplayMode(int32_t* mode) {
  *mode = -1;
  if (!m_hasDirectDraw) return;
  JDraw2* temporary = nullptr;
  try {
    if (m_draw == nullptr) temporary = new JDraw2;
    JSurfaceDesc desc;
    (m_draw != nullptr ? m_draw : temporary)->getDisplayMode(&desc);
    *mode = static_cast<int32_t>(packDisplayMode(desc.dwWidth, desc.dwHeight, desc.ddpfPixelFormat.dwRGBBitCount));
  } catch (const JDDException&) {
  }
  delete temporary;
}

void JDisplay::EnumDisplayModes() {
  if (!m_hasDirectDraw) return;
  // Cleared before the query, so a failure does not leave the previous list standing.
  m_modes.clear();
  JDraw2* temporary = nullptr;
  try {
    if (m_draw == nullptr) temporary = new JDraw2;
    (m_draw != nullptr ? m_draw : temporary)->enumDisplayModes(&m_modes, collectDisplayMode);
  } catch (const JDDException&) {
  }
  delete temporary;
}
