// PictureSlot.h - the hand-off of a window's pictures from the threads that paint it to the
// thread that shows it: the latest picture wins, pictures not yet shown when a newer one comes
// are dropped, and neither side ever waits for the other beyond a short lock. While a picture
// waits unseen, painters compose no other (it would be dropped unseen too): the showing thread
// asks for a new one once it has shown the one waiting.
//
// Thread safety: take, publish, wanted and giveBack from any thread; latest, takeDeclined,
// askAgain and pictureWaiting from the one showing thread.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/user/Picture.h"

namespace kvuser {

// When a picture may be composed: at once, or only while no window of the family is being
// painted (has a context from GetDC open) and no drawing call is under way, so that no
// half-painted window shows and the composing thread never waits for the painters.
enum class Compose { now, betweenPaints };

class PictureSlot {
 public:
  // A picture to fill: a spare one (its layer list reused), else a new one.
  std::unique_ptr<Picture> take();
  // Makes `picture` the latest; one that was waiting unseen is given back. Returns true when no
  // picture was waiting (the showing thread has to be told).
  bool publish(std::unique_ptr<Picture> picture);
  // The picture published since the last call, else null; the caller gives it back once drawn.
  std::unique_ptr<Picture> latest();
  // Ends a picture's leases on its layers' pixels and keeps it as a spare.
  void giveBack(std::unique_ptr<Picture> picture);
  // Whether a painter is to compose its window's picture now: false while a picture waits
  // unseen (the paint is then remembered for takeDeclined).
  bool wanted();
  // True once after wanted() said no (or askAgain), when no picture waits: the showing thread
  // then composes the window itself, since the picture it showed may be older than the last paint.
  bool takeDeclined();
  // The showing thread could not compose the window yet: takeDeclined says so again.
  void askAgain();
  // Whether a picture waits to be shown.
  bool pictureWaiting();

 private:
  std::mutex mutex;
  std::unique_ptr<Picture> waiting;
  std::vector<std::unique_ptr<Picture>> spares;
  bool declined = false;
};

}  // namespace kvuser
