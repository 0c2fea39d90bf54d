// WidgetOverlay.cpp - reading drawing lists and drawing their polylines and texts.
#include "kvactivexctrl/pictor/internal/widget/WidgetOverlay.h"

#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/text.h"

namespace {

// Parses the bytes of a drawing list into polylines and texts, and paints them through GDI.
// Reading replaces both lists, and drawing maps the stored per-mille coordinates to pixels each
// time, so one parsed overlay can be drawn at different sizes. Polylines are painted before texts,
// whatever their order in the list, so a text lies over a line it crosses.
constexpr uint32_t kHeadBytes = 12;
constexpr uint32_t kPolylineType = 0;
constexpr uint32_t kTextType = 1;
constexpr uint32_t kPolylineFixedBytes = 16;
constexpr uint32_t kTextFixedBytes = 32;

uint32_t wordAt(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
LONG signedAt(const uint8_t* at) { return static_cast<LONG>(wordAt(at)); }

void drawPolyline(HDC dc, const POINT* points, int count, DWORD colour) {
  const HPEN pen = CreatePen(PS_SOLID, 2, colour);
  const HGDIOBJ previous = SelectObject(dc, pen);
  Polyline(dc, points, count);
  // The pen has to leave the context first, because DeleteObject fails on a pen that is still
  // selected.
  if (previous != 0) SelectObject(dc, previous);
  DeleteObject(pen);
}

void drawText(HDC dc, int x, int y, const WidgetOverlay::Text& text) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text.colour);
  TextOutA(dc, x, y, text.text.c_str(), static_cast<int>(text.text.size()));
}

}  // namespace

int permilleToPixel(int value, int size) {
  // The product is formed in 64 bits so that it cannot overflow. For size 720, value 500 gives
  // 360500 / 1000 = 360, and value 1000 gives 720, which is cut to 719. Only the upper end is
  // limited.
  const int pixel = static_cast<int>((int64_t{value} * size + 500) / 1000);
  return pixel > size - 1 ? size - 1 : pixel;
}

void WidgetOverlay::read(const uint8_t* data, uint32_t length) {
  clear();
  for (uint32_t at = 0; length - at >= kHeadBytes;) {
    const uint8_t* item = data + at;
    const uint32_t type = wordAt(item), payload = wordAt(item + 8);
    // Comparing with the bytes left, not adding to the offset, avoids a wrap for a huge payload
    // and keeps at <= length.
    if (payload > length - at - kHeadBytes) break;
    // Moves on before the body is checked, so each continue below goes to the next item.
    at += kHeadBytes + payload;
    const uint8_t* body = item + kHeadBytes;
    if (type == kPolylineType && payload >= kPolylineFixedBytes) {
      const uint32_t count = wordAt(body + 12);
      // Dividing avoids overflow in count x 8: a payload of 40 has room for (40 - 16) / 8 = 3
      // points.
      if (count > (payload - kPolylineFixedBytes) / 8) continue;
      Polyline polyline{wordAt(body), {}};
      for (uint32_t i = 0; i < count; ++i)
        polyline.points.push_back(POINT{signedAt(body + 16 + 8 * i), signedAt(body + 20 + 8 * i)});
      polylines.push_back(std::move(polyline));
    } else if (type == kTextType && payload > kTextFixedBytes) {
      const char* text = reinterpret_cast<const char*>(body + kTextFixedBytes);
      const size_t room = payload - kTextFixedBytes;
      const size_t size = strnlen(text, room);
      // strnlen returns room when it finds no zero byte.
      if (size == room) continue;
      texts.push_back(
          Text{wordAt(body + 12), POINT{signedAt(body + 24), signedAt(body + 28)}, std::string(text, size)});
    }
  }
}

WidgetOverlay WidgetOverlay::retained() const {
  WidgetOverlay kept;
  for (const Polyline& polyline : polylines)
    if (polyline.points.size() != 1) kept.polylines.push_back(polyline);
  kept.texts = texts;
  return kept;
}

void WidgetOverlay::draw(HDC dc, int width, int height, int xOffset, int yOffset) const {
  std::vector<POINT> mapped;
  for (const Polyline& polyline : polylines) {
    if (polyline.points.size() < 2) continue;
    mapped.clear();
    for (const POINT& point : polyline.points)
      mapped.push_back(POINT{permilleToPixel(point.x, width) + xOffset, permilleToPixel(point.y, height) + yOffset});
    if (mapped.size() > 2) {
      POINT closing = mapped.front();
      if (closing.y > 0) closing.y -= 1;
      mapped.push_back(closing);
    }
    drawPolyline(dc, mapped.data(), static_cast<int>(mapped.size()), polyline.colour);
  }
  for (const Text& text : texts)
    drawText(dc, permilleToPixel(text.position.x, width) + xOffset, permilleToPixel(text.position.y, height) + yOffset,
             text);
}
