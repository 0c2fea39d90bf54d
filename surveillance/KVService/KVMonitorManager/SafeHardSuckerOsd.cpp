// SafeHardSuckerOsd.cpp - the output's on-screen texts: their drawing commands, the single
// rendering and the refresh thread of texts with time codes.
#include <vector>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsdTime.h"
#include "surveillance/KVService/KVMonitorManager/SafeHardSucker.h"

namespace {

// Turns a list of on-screen texts into drawing commands and keeps them current on the output. Both
// setOsdList forms store the list under osdLock and then call redrawOsd, which stops a running
// refresh thread and looks for time codes in the texts. Without such codes the list is rendered
// once and no thread runs. Otherwise run() renders it again on each timer tick until the stop flag
// is set. Both paths go through renderList and osdCommand and hand the finished commands to
// dynOsd.
constexpr int32_t kMarginX = 30;
constexpr int32_t kMarginY = 20;
constexpr int32_t kPercentReserve = 41;
constexpr int32_t kClockPeriodMs = 1000;
constexpr int32_t kVideoPeriodMs = 500;
constexpr const char* kPlainDateFormat = "%m/%d/%y";
constexpr const char* kPlainTimeFormat = "%h:%m:%s";

}  // namespace

// Positions at or beyond the edges come out as an anchor plus a coordinate: alignX and alignY are
// 0, 1 or 2 for the near edge, the middle and the far edge, so right-hand texts need no measured
// width here. An x that is none of the named positions is taken as the coordinate itself.
OsdCommand SafeHardSucker::osdCommand(const KVMMOsd& osd, const std::string& text, int32_t textScale, int32_t width,
                                      int32_t height) {
  OsdCommand command;
  const uint32_t transparency = osd.backTransparency();
  int32_t border = 2;
  // Transparency 0 and 100 have kinds of their own, and only values between them are passed on in
  // the command. At 100 the border is dropped too, which also enlarges the usable height further
  // down.
  if (transparency == 0) {
    command.kind = 1;
  } else if (transparency == 100) {
    command.kind = 0;
    border = 0;
  } else {
    command.kind = 2;
    command.transparency = static_cast<int32_t>(transparency);
  }
  command.borderX = border;
  command.borderY = border;
  command.size = static_cast<int32_t>(osd.textSize()) * textScale;

  switch (osd.x()) {
    case KVMMOsd::kLeft:
      command.alignX = 0;
      command.x = kMarginX;
      break;
    case KVMMOsd::kCentre:
      command.alignX = 1;
      command.x = width / 2;
      break;
    case KVMMOsd::kRight:
      command.alignX = 2;
      command.x = width - kMarginX;
      break;
    default:
      command.alignX = 0;
      command.x = osd.x();
      break;
  }
  const int32_t y = osd.y();
  if (y == KVMMOsd::kTop) {
    command.alignY = 0;
    command.y = kMarginY;
  } else if (y == KVMMOsd::kMiddle) {
    command.alignY = 1;
    command.y = height / 2;
  } else if (y == KVMMOsd::kBottom) {
    command.alignY = 2;
    // The named positions are tested before the percentage range, and whatever matches neither is
    // used as a plain coordinate.
    command.y = height - kMarginY;
  } else if (y >= KVMMOsd::kPercentDown && y <= KVMMOsd::kPercentDown + 100) {
    const uint32_t percent = static_cast<uint32_t>(y - KVMMOsd::kPercentDown);
    // The percentage runs over the height left after both borders, the reserve and the text size,
    // then moves down by the margin. With height 576, border 2 and size 16 that leaves 576 - 4 -
    // 41 - 16 = 515, so 50 percent gives 257 + 20 = 277.
    const uint32_t usable = static_cast<uint32_t>(height) - 2u * static_cast<uint32_t>(border) -
                            static_cast<uint32_t>(kPercentReserve) - static_cast<uint32_t>(command.size);
    command.alignY = 0;
    command.y = static_cast<int32_t>(usable * percent / 100u + static_cast<uint32_t>(kMarginY));
  } else {
    command.alignY = 0;
    command.y = y;
  }
  command.colour = static_cast<int32_t>(osd.textColor());
  command.background = static_cast<int32_t>(osd.backColor());
  command.text = text;
  return command;
}

void SafeHardSucker::setOsdList(const vecOfOsd& list) {
  {
    JAutoLock guard(osdLock);
    osdList.assign(list);
  }
  // osdLock must be free by now: redrawOsd joins the refresh thread, and that thread takes osdLock
  // for each rendering, so holding it here could block both for good.
  redrawOsd();
}

void SafeHardSucker::setOsdList(const KVMMOsd& osd) {
  {
    JAutoLock guard(osdLock);
    osdList.clear();
    osdList.add(osd);
  }
  redrawOsd();
}

void SafeHardSucker::clearDynamicOsd() {
  JAutoLock guard(renderLock);
  dynOsd->clearCommands();
}

void SafeHardSucker::stopRefreshThread() {
  JAutoLock guard(threadLock);
  if (!threadStarted) return;
  // The flag stays set until the thread has been joined and is then reset, as a flag left set
  // would end the next thread at its first wait.
  stopFlag.set();
  join();
  stopFlag.reset();
  threadStarted = false;
}

// The caller holds osdLock, as the list is read here without taking it. renderLock is taken
// inside, once per command, so the order is osdLock before renderLock.
std::vector<OsdCommand> SafeHardSucker::renderList(const JTime& videoTime, const char* dateFmt, const char* timeFmt) {
  std::vector<OsdCommand> commands;
  const int32_t width = pictureWidth.load();
  const int32_t height = pictureHeight.load();
  for (size_t i = 0; i < osdList.size(); ++i) {
    const KVMMOsd& osd = osdList.at(i);
    if (osd.text()[0] == '\0') continue;
    const std::string text = expandOsdText(osd.text(), currentLabel.c_str(), videoTime, dateFmt, timeFmt);
    // Expansion can leave nothing to draw even for a text that was not empty, so the result is
    // tested as well.
    if (text.empty()) continue;
    JAutoLock guard(renderLock);
    commands.push_back(osdCommand(osd, text, textScale, width, height));
  }
  return commands;
}

void SafeHardSucker::redrawOsd() {
  // stopRefreshThread takes threadLock again, so this relies on the lock being re-entrant. Holding
  // it throughout keeps two redraws from each starting a thread.
  JAutoLock threadGuard(threadLock);
  stopRefreshThread();
  bool clock = false;
  bool video = false;
  {
    JAutoLock guard(osdLock);
    for (size_t i = 0; i < osdList.size() && !(clock && video); ++i) {
      const char* text = osdList.at(i).text();
      if (text[0] == '\0') continue;
      clock = clock || usesCurrentTime(text);
      video = video || usesVideoTime(text);
    }
    // Written while no refresh thread runs, between the join above and start() below, so run() can
    // read the flag without a lock.
    hasClockCodes = clock;
    hasVideoCodes = video;
    if (!clock && !video) {
      dynOsd->setCommands(renderList(JTime(0), kPlainDateFormat, kPlainTimeFormat));
      return;
    }
  }
  start();
  threadStarted = true;
  clearDynamicOsd();
}

void SafeHardSucker::run() {
  JWaitableTimer timer(false);
  // One text with video time codes is enough to set the shorter period for the whole list.
  timer.setPeriod(hasVideoCodes ? kVideoPeriodMs : kClockPeriodMs);
  JWaitForMultipleObjects wait(&stopFlag, &timer, false);
  timer.set(JTime(0));
  JTime videoTime(0);
  // The stop flag is the first object of the wait, so WAIT_OBJECT_0 means stop; any other result
  // leads to one rendering.
  while (wait.wait() != WAIT_OBJECT_0) {
    try {
      if (hasVideoCodes) {
        int32_t sequence = -1;
        const auto* header = reinterpret_cast<const FrameHeader*>(timeSource.getFrame(nullptr, &sequence, 0));
        // Without a frame the last known time stays in use, and it is zero until the first frame
        // arrives. Only a frame that was obtained is released.
        if (header != nullptr) {
          videoTime = JTime(header->getTimestamp());
          timeSource.releaseFrame();
        }
      }
      std::vector<OsdCommand> commands;
      {
        JAutoLock guard(osdLock);
        commands = renderList(videoTime, dateFormat.c_str(), timeFormat.c_str());
      }
      dynOsd->setCommands(commands);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  timer.cancel();
}
