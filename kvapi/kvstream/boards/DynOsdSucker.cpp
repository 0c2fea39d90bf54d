// DynOsdSucker.cpp - the refresh thread of a monitor output's OSD and its metadata drawing.
#include "kvapi/kvstream/boards/DynOsdSucker.h"

#include <algorithm>
#include <cstring>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"

namespace {

constexpr int32_t kTickMs = 20;
constexpr int kErrorLevel = 11;
constexpr uint32_t kPolygon = 0;
constexpr uint32_t kCoordText = 1;
constexpr uint32_t kItemHeadWords = 3;

constexpr int32_t kWindowWidth = 360;

// Bit 0x1000 is tested first, so a format with both bits counts as 625 lines. With neither bit the
// result is 0, which windowHeightOf refuses.
int32_t linesOf(int32_t format) { return (format & 0x1000) != 0 ? 625 : (format & 0x2000) != 0 ? 525 : 0; }

// The OSD window height of `videoFormat`; throws for a format of neither 525 nor 625 lines.
int32_t windowHeightOf(int32_t videoFormat) {
  const int32_t lines = linesOf(videoFormat);
  if (lines != 525 && lines != 625) throw new JTextError("Invalid number of lines", __FILE__, __LINE__);
  return lines == 525 ? 240 : 288;
}

// Sets the channel's OSD window for `videoFormat` and gives the pixmap it made.
OsdPixmap* channelOsd(KorvaneChannel* channel, int32_t videoFormat) {
  // The height is worked out before the call is made, so a refused format throws before the
  // channel's OSD is touched.
  channel->createOsd(0, 0, kWindowWidth, windowHeightOf(videoFormat));
  return channel->getOsd();
}

// The cast drops the fraction before the limits apply: 235.9 gives 235 and 300.0 gives 255.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); }

// Copies the bytes because metadata need not be aligned for a 32-bit read. The index counts words,
// not bytes, and the caller must have checked that the word lies inside the data.
uint32_t word(const uint8_t* at, uint32_t index) {
  uint32_t value;
  std::memcpy(&value, at + 4 * index, 4);
  return value;
}

// Compares red with blue first. Green counts only when both of them are 0; when they are equal and
// not 0, the red level picks the step, so 128, 128, 128 gives 1 and 255, 255, 255 gives 3.
uint32_t stPaletteIndex(uint32_t r, uint32_t g, uint32_t b) {
  if (r < b) return 6;
  if (r > b) return r < 128 ? 4 : 5;
  if (r == 0) return g > 0 ? 5 : 7;
  if (r <= 51) return 7;
  if (r <= 102) return 0;
  if (r <= 153) return 1;
  if (r <= 204) return 2;
  return 3;
}

}  // namespace

DynOsdSucker::DynOsdSucker(OsdPixmap* pixmap, int32_t videoFormat, const char* fontName, Show show)
    : JThread("DynOsdSucker"),
      pixmap(pixmap),
      show(std::move(show)),
      width(kWindowWidth),
      height(windowHeightOf(videoFormat)),
      stopEvent(false, false),
      fontName(fontName != nullptr ? fontName : "") {
  // Started last, because run() uses the members straight away.
  start(0, 0);
}

// channelOsd runs while the arguments are built, so the channel's window and pixmap exist before
// the thread starts. The callback ignores its pixmap argument because the channel updates from its
// own.
DynOsdSucker::DynOsdSucker(KorvaneChannel* channel, int32_t videoFormat, const char* fontName)
    : DynOsdSucker(channelOsd(channel, videoFormat), videoFormat, fontName,
                   [channel](OsdPixmap&) { channel->setOsd(); }) {}

// Leaves the show callback empty; tick() returns before it would be used in bitmap mode.
DynOsdSucker::DynOsdSucker(OsdPixmap* bitmap, const char* fontName)
    : JThread("DynOsdSucker"),
      pixmap(bitmap),
      bitmapMode(true),
      width(static_cast<int32_t>(bitmap->getWidth())),
      height(static_cast<int32_t>(bitmap->getHeight())),
      stopEvent(false, false),
      fontName(fontName != nullptr ? fontName : "") {
  start(0, 0);
}

DynOsdSucker::~DynOsdSucker() {
  JAutoLock guard(sourceLock);
  // The thread must have ended before the sucker goes, since tick() reads it without the source
  // lock.
  stopThread();
  sucker.reset();
}

void DynOsdSucker::stopThread() {
  try {
    stopEvent.set();
    join();
    // Clears the event after the join, so that a signal still set cannot end the next run at once.
    stopEvent.reset();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void DynOsdSucker::setSource(JStream* stream, uint32_t threshold) {
  JAutoLock guard(sourceLock);
  if (idle && stream == nullptr) return;
  // The sucker and the threshold are changed only while the thread is stopped, because the thread
  // reads both without the source lock. Each way out below this point starts it again.
  stopThread();
  sucker.reset();
  if (stream != nullptr) {
    // Built aside and moved into the member only after watchOne succeeded. On an error the member
    // stays empty, the thread restarts idle, and the same error goes on to the caller.
    auto made = std::make_unique<SoftSucker>();
    try {
      made->watchOne(stream);
    } catch (JError*) {
      idle = true;
      start(0, 0);
      throw;
    }
    sucker = std::move(made);
    idle = false;
    levelThreshold = threshold;
  } else {
    idle = true;
  }
  start(0, 0);
}

void DynOsdSucker::addCommand(const OsdCommand& command) {
  JAutoLock guard(commandsLock);
  commands.push_back(command);
  // The command operations draw nothing themselves. They change the list and set this flag under
  // the lock, and the next tick does the drawing on the thread.
  redraw = true;
}

void DynOsdSucker::clearCommands() {
  JAutoLock guard(commandsLock);
  commands.clear();
  redraw = true;
}

void DynOsdSucker::setCommand(const OsdCommand& command) {
  JAutoLock guard(commandsLock);
  commands.assign(1, command);
  redraw = true;
}

void DynOsdSucker::setCommands(const std::vector<OsdCommand>& list) {
  JAutoLock guard(commandsLock);
  commands = list;
  redraw = true;
}

void DynOsdSucker::run() {
  JWaitableTimer timer(false);
  timer.setPeriod(kTickMs);
  // The stop event comes first, so WAIT_OBJECT_0 means stop; the loop ticks on any other result.
  JWaitForMultipleObjects wait(&stopEvent, &timer, false);
  {
    JAutoLock guard(commandsLock);
    loadDefaultFont();
  }
  timer.set(JTime(0));
  while (wait.wait() != WAIT_OBJECT_0) {
    try {
      tick();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      // An error ends only this tick. Clearing removes a half-finished drawing so that it cannot
      // appear in a later picture.
      pixmap->clear();
    }
  }
  timer.cancel();
}

// With a source and outside bitmap mode, the pixmap normally holds the commands already when a
// tick begins, left there by the end of an earlier drawing tick. A new frame then only needs its
// items added, while a command change clears the pixmap and starts over.
void DynOsdSucker::tick() {
  bool drew = false;
  {
    JAutoLock guard(commandsLock);
    int32_t sequence = -1;
    const uint8_t* chunk = sucker != nullptr ? sucker->getFrame(nullptr, &sequence, 0) : nullptr;
    const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
    if (redraw) {
      redraw = false;
      pixmap->clear();
      drawCommands();
      drew = true;
      // The stored frame is used only when no new one arrived; otherwise the new frame's items are
      // drawn below and would mix with the old ones.
      if (header == nullptr && !lastFrame.empty())
        drawMetadata(lastFrame.data(), static_cast<uint32_t>(lastFrame.size()));
    }
    if (header != nullptr) {
      // In bitmap mode the pixmap still shows the previous picture, so it is cleared and the
      // commands are redrawn, unless the redraw above has just done that.
      if (bitmapMode && !drew) {
        pixmap->clear();
        drawCommands();
      }
      if (drawMetadata(header->payload(), header->getLength())) {
        // The copy must be taken before releaseFrame gives the chunk back. A frame with no item at
        // the threshold does not replace the stored one.
        lastFrame.assign(header->payload(), header->payload() + header->getLength());
        drew = true;
      }
      sucker->releaseFrame();
    }
    // Bitmap mode leaves here, before the clear below, so the finished picture stays in the
    // pixmap.
    if (!drew || bitmapMode) return;
    if (show) show(*pixmap);
    pixmap->clear();
    // Without a source the next drawing can only come from a command change, which clears and
    // draws the commands itself.
    if (sucker != nullptr) drawCommands();
  }
}

void DynOsdSucker::drawCommands() {
  // Drawn in list order, so later commands land on top of earlier ones.
  for (const OsdCommand& command : commands) drawCommand(command);
}

void DynOsdSucker::drawCommand(const OsdCommand& c) {
  // Kinds 3 to 6 draw no text and skip the font.
  if (c.kind <= 2) {
    if (c.font.empty())
      loadDefaultFont();
    else
      pixmap->loadFont(c.font.c_str());
  }
  if (bitmapMode) {
    drawBitmapCommand(c);
    return;
  }
  const char* text = c.text.c_str();
  switch (c.kind) {
    case 0: pixmap->drawTextIndexed(text, c.x, c.y, c.size, c.colour, c.alignX, c.alignY); break;
    case 1:
      pixmap->drawTextBoxIndexed(text, c.x, c.y, c.size, c.colour, c.background, c.borderX, c.borderY, c.alignX,
                                 c.alignY);
      break;
    case 2:
      pixmap->drawTextBoxTwoColours(text, c.x, c.y, c.size, c.colour, c.background, c.borderX, c.borderY, c.alignX,
                                    c.alignY, c.transparency);
      break;
    case 3: pixmap->setPixelIndexed(c.x, c.y, c.colour); break;
    case 4: pixmap->drawLineIndexed(c.x, c.y, c.x2, c.y2, c.colour); break;
    // The command holds two corners, but the call takes a width and a height: x 10 and x2 30 give
    // a width of 20.
    case 5: pixmap->fillRectIndexed(c.x, c.y, c.x2 - c.x, c.y2 - c.y, c.colour, c.rectFlag); break;
    case 6: pixmap->drawPolylineIndexed(c.points, c.colour, c.closed); break;
    default: break;
  }
}

void DynOsdSucker::drawBitmapCommand(const OsdCommand& c) {
  const char* text = c.text.c_str();
  // The unsigned cast keeps all 32 bits, so a pixel value with the highest alpha bit set, negative
  // as a command colour, passes unchanged.
  const auto colour = static_cast<uint32_t>(c.colour);
  const auto background = static_cast<uint32_t>(c.background);
  switch (c.kind) {
    case 0: pixmap->drawText(text, c.x, c.y, c.size, colour, c.alignX, c.alignY); break;
    case 1:
      pixmap->drawTextBox(text, c.x, c.y, c.size, colour, background, c.borderX, c.borderY, c.alignX, c.alignY);
      break;
    case 2:
      pixmap->drawTextBoxBlend(text, c.x, c.y, c.size, colour, background, c.borderX, c.borderY, c.alignX, c.alignY,
                               c.transparency);
      break;
    case 3: pixmap->setPixel(c.x, c.y, colour); break;
    case 4: pixmap->drawLine(c.x, c.y, c.x2, c.y2, colour); break;
    case 5: pixmap->fillRect(c.x, c.y, c.x2 - c.x, c.y2 - c.y, colour, c.rectFlag); break;
    case 6: pixmap->drawPolyline(c.points, colour, c.closed); break;
    default: break;
  }
}

// Tries the configured file, then arial.ttf as a file, then arial.ttf through setFont; a result of
// 0 counts as success. The flag is set only on success, so after a complete failure the next call
// tries and logs again.
void DynOsdSucker::loadDefaultFont() {
  if (fontLoaded) return;
  if (!fontName.empty() && pixmap->loadFont(fontName.c_str()) == 0) {
    fontLoaded = true;
    return;
  }
  logf(kErrorLevel, "Dyn Osd: Failed to load standard font. Will try to load Arial font...\n");
  if (pixmap->loadFont("arial.ttf") == 0) {
    fontLoaded = true;
    return;
  }
  logf(kErrorLevel, "Dyn Osd: Failed to load Arial font. Will try to load Arial OS font...\n");
  if (pixmap->setFont("arial.ttf") == 0) {
    fontLoaded = true;
    return;
  }
  logf(kErrorLevel, "Dyn Osd: Failed to load OS font.\n");
}

int32_t DynOsdSucker::toPixels(int32_t perMille, int32_t size) const {
  // Adding 500 rounds to the nearest pixel, and the limit keeps 1000 inside the window: for a
  // width of 360, 500 gives 180 and 1000 gives 359 instead of 360.
  return std::min((perMille * size + 500) / 1000, size - 1);
}

uint32_t DynOsdSucker::convertColour(const OsdPixmap& pixmap, uint32_t colour, int32_t code) {
  const uint32_t r = colour & 0xFF;
  const uint32_t g = (colour >> 8) & 0xFF;
  const uint32_t b = (colour >> 16) & 0xFF;
  if (dynamic_cast<const Kv2OsdPixmap*>(&pixmap) != nullptr) {
    // A code other than 1, 2 or 3 takes the default of 96. Black with code 0 gives Y 16 and both
    // chroma bytes 128, so the result is 0x80106080.
    const uint32_t t = code == 1 ? 64 : code == 2 ? 32 : code == 3 ? 0 : 96;
    const uint32_t y = clampByte(0.257 * r + 0.504 * g + 0.098 * b + 16);
    const uint32_t cb = clampByte(0.439 * b - 0.148 * r - 0.291 * g + 128);
    const uint32_t cr = clampByte(0.439 * r - 0.368 * g - 0.071 * b + 128);
    return cb << 24 | y << 16 | t << 8 | cr;
  }
  if (dynamic_cast<const StOsdPixmap*>(&pixmap) != nullptr) return stPaletteIndex(r, g, b);
  return 5;
}

uint32_t DynOsdSucker::bitmapColour(uint32_t colour, int32_t code) {
  // Codes other than 1, 2 and 3 are opaque. Pure red, 0x0000FF, with code 2 becomes 0x80FF0000.
  const uint32_t alpha = code == 1 ? 0xC0 : code == 2 ? 0x80 : code == 3 ? 0x40 : 0xFF;
  return alpha << 24 | (colour & 0xFF) << 16 | ((colour >> 8) & 0xFF) << 8 | ((colour >> 16) & 0xFF);
}

uint32_t DynOsdSucker::itemColour(uint32_t colour, int32_t code) const {
  return bitmapMode ? bitmapColour(colour, code) : convertColour(*pixmap, colour, code);
}

// Rejects an item whose head or payload runs past the frame, and points beyond its payload.
bool DynOsdSucker::drawMetadata(const uint8_t* data, uint32_t length) {
  // tick() already holds this lock when it calls here, so the mutex must allow its owner to take
  // it again.
  JAutoLock guard(commandsLock);
  bool any = false;
  // The position never passes the length, because each payload is checked against the bytes left,
  // so the unsigned subtraction cannot wrap. A tail shorter than an item head ends the loop.
  for (uint32_t at = 0; length - at >= kItemHeadWords * 4 && at < length;) {
    const uint8_t* item = data + at;
    const uint32_t type = word(item, 0);
    const uint32_t level = word(item, 1);
    const uint32_t payload = word(item, 2);
    // Compares with the bytes left instead of adding to the position, since a huge payload length
    // could wrap the sum. The loop condition guarantees that the head itself fits.
    if (payload > length - at - kItemHeadWords * 4) {
      logf(kErrorLevel, "Draw Metadata: item runs past the frame\n");
      break;
    }
    // Moves on before any of the continue statements, so a skipped item cannot be read again
    // forever.
    at += kItemHeadWords * 4 + payload;
    if (level < levelThreshold) continue;
    // Set as soon as the level is reached, even if the item then proves malformed or of another
    // type.
    any = true;
    // Counts whole words including the head; a payload of 32 bytes gives 3 + 8 = 11. The minimum
    // of 7 below makes sure that the point count in word 6 is present.
    const uint32_t words = kItemHeadWords + payload / 4;
    if (type == kPolygon && words >= 7) {
      const auto count = static_cast<int32_t>(word(item, 6));
      if (count <= 0) {
        logf(kErrorLevel, "Draw Metadata failed in MPOLYGON: Number of dots for Polygon: %d\n", count);
        continue;
      }
      const uint32_t value = itemColour(word(item, 3), static_cast<int32_t>(word(item, 5)));
      OsdPixmap::PointList points;
      // Bounded by the stated count and by the payload. With 11 words only the pairs at 7, 8 and
      // 9, 10 fit, so a count of 5 still reads two points.
      for (uint32_t i = 0; i < static_cast<uint32_t>(count) && 7 + 2 * i + 1 < words; ++i) {
        const auto x = static_cast<int32_t>(word(item, 7 + 2 * i));
        const auto y = static_cast<int32_t>(word(item, 8 + 2 * i));
        if (x < 0 || x > 1000 || y < 0 || y > 1000) {
          logf(kErrorLevel, "Draw Metadata failed in MPOLYGON: Bad MStream: %d, %d\n", x, y);
          // Ends only the point loop; the points before the bad one are still drawn if there are
          // at least two.
          break;
        }
        points.push_back({toPixels(x, width), toPixels(y, height)});
      }
      if (points.size() < 2)
        logf(kErrorLevel, "Draw Metadata: Polygon has dots out of range\n");
      else
        pixmap->drawPolyline(points, value, true);
    } else if (type == kCoordText && words > 11) {
      const auto size = static_cast<int32_t>(word(item, 3));
      const uint32_t foreground = itemColour(word(item, 6), 0);
      const uint32_t background = itemColour(word(item, 7), static_cast<int32_t>(word(item, 8)));
      const auto x = static_cast<int32_t>(word(item, 9));
      const auto y = static_cast<int32_t>(word(item, 10));
      if (x < 0 || x > 1000 || y < 0 || y > 1000) {
        logf(kErrorLevel, "Draw Metadata failed in MCOORDTEXT: Bad MStream: %d, %d\n", x, y);
        continue;
      }
      const char* text = reinterpret_cast<const char*>(item + 44);
      // The text may fill the item without a terminator, so the search stops at the item's end; a
      // payload of 40 leaves 12 + 40 - 44 = 8 bytes. The copy supplies the terminator that
      // drawTextBox needs.
      const std::string bounded(text, strnlen(text, kItemHeadWords * 4 + payload - 44));
      loadDefaultFont();
      pixmap->drawTextBox(bounded.c_str(), toPixels(x, width), toPixels(y, height), size, foreground, background,
                          size / 10, size / 10, 0, 0);
    }
  }
  return any;
}
