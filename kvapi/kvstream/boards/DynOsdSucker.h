// DynOsdSucker.h - draws the on-screen display of one monitor output: a fixed list of drawing
// commands and the dynamic items of a metadata stream.
//
// Its thread refreshes the drawing every 20 ms. The command list (labels, date and time texts)
// is redrawn whenever it changes; each new metadata frame (a drawing list of items: type, level,
// payload length in bytes, payload) adds its polygons (type 0) and positioned texts (type 1) whose
// level reaches the threshold, at per-mille coordinates of the OSD window. When a tick drew
// something, the pixmap is shown (the board channel's OSD update, or a `show` callback), cleared,
// and the commands drawn again for the next frame. The last metadata frame that drew something is
// drawn again after a command change.
//
// Bitmap mode (constructed on a pixmap alone): nothing is shown; each new metadata frame is drawn
// over a fresh drawing of the commands, and the pixmap keeps the picture.
//
// Colours of metadata items (red in the lowest byte, then green, blue) are converted for the
// pixmap's kind: Kv2OsdPixmap takes Cb, Y, transparency and Cr bytes, StOsdPixmap one of its
// palette indices, any other pixmap index 5; in bitmap mode they become alpha, red, green, blue
// from the highest byte down. Command colours are palette indices, pixel values in bitmap mode.
//
// Errors: a video format of neither 525 nor 625 lines is refused with "Invalid number of lines".
// Malformed items (no points, a coordinate outside 0..1000, an item running past the frame) are
// logged at level 11 and skipped; an error inside a tick is logged with "Exception CATCH".
//
// Thread safety: the command operations may be called from any thread (under the commands lock,
// which the thread holds while it draws). setSource restarts the thread under the source lock and
// must not be called from the thread itself. The pixmap is drawn by the thread only, so one pixmap
// serves one consumer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvstream/boards/OsdPixmap.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JStream;
class KorvaneChannel;
class SoftSucker;

// One fixed drawing command. Kinds: 0 text, 1 text in a box, 2 text in a partly transparent box,
// 3 point, 4 line, 5 filled rectangle, 6 polyline.
struct OsdCommand {
  int32_t kind = 0;
  int32_t colour = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  std::string font;  // empty: the default font
  std::string text;
  int32_t size = 0;
  int32_t alignX = 0;
  int32_t alignY = 0;
  int32_t background = 0;
  int32_t borderX = 0;
  int32_t borderY = 0;
  int32_t transparency = 0;
  OsdPixmap::PointList points;
  bool closed = false;
  bool rectFlag = false;
};

class DynOsdSucker : public JThread {
 public:
  using Show = std::function<void(OsdPixmap& pixmap)>;

  // Draws on `pixmap` (not owned) of an output in `videoFormat`: a window of 360 x 240 at 525
  // lines, 360 x 288 at 625; `show` is called with each finished drawing. `fontName` is the
  // default font's file. Starts idle with the thread running.
  DynOsdSucker(OsdPixmap* pixmap, int32_t videoFormat, const char* fontName, Show show);
  // Draws on the OSD of `channel` (which must outlive the consumer): sets the channel's OSD window
  // as above and shows each drawing with the channel's OSD update.
  DynOsdSucker(KorvaneChannel* channel, int32_t videoFormat, const char* fontName);
  // Bitmap mode on `bitmap` (not owned), its whole size the window.
  DynOsdSucker(OsdPixmap* bitmap, const char* fontName);
  // Stops the thread.
  ~DynOsdSucker() override;

  // Watches `stream` (null: none) with items below `threshold` (unsigned) left out; restarts the
  // thread. Nothing happens when idle and no stream is given. SoftSucker::watchOne's error
  // passes, leaving the consumer idle with its thread running.
  // REQUIRES: `stream` outlives its watching (until the next setSource or the destructor).
  void setSource(JStream* stream, uint32_t threshold);
  void addCommand(const OsdCommand& command);
  void clearCommands();
  void setCommand(const OsdCommand& command);
  void setCommands(const std::vector<OsdCommand>& list);

  // Draws the items of one metadata frame (under the commands lock); true when an item reached the
  // threshold.
  bool drawMetadata(const uint8_t* data, uint32_t length);
  // The pixel value of an item colour with transparency code `code` for `pixmap`'s kind.
  static uint32_t convertColour(const OsdPixmap& pixmap, uint32_t colour, int32_t code);
  // The same in bitmap mode: alpha from the code, then red, green, blue.
  static uint32_t bitmapColour(uint32_t colour, int32_t code);

  int32_t windowWidth() const { return width; }
  int32_t windowHeight() const { return height; }

 private:
  void run() override;
  void tick();
  void drawCommands();
  void drawCommand(const OsdCommand& command);
  void drawBitmapCommand(const OsdCommand& command);
  uint32_t itemColour(uint32_t colour, int32_t code) const;
  // REQUIRES: the commands lock.
  void loadDefaultFont();
  void stopThread();
  int32_t toPixels(int32_t perMille, int32_t size) const;

  OsdPixmap* pixmap;
  Show show;
  bool bitmapMode = false;
  int32_t width;
  int32_t height;
  std::unique_ptr<SoftSucker> sucker;
  JMutex sourceLock;
  JFlag stopEvent;
  bool redraw = false;
  JMutex commandsLock;
  std::vector<OsdCommand> commands;
  bool idle = true;
  uint32_t levelThreshold = 0;
  bool fontLoaded = false;
  std::string fontName;
  std::vector<uint8_t> lastFrame;
};
