// PictureSlot_test.cpp - the hand-off of pictures to the display thread: the latest wins, unshown
// ones are dropped with their leases, pictures are reused rather than made anew, and painters
// compose none while one waits unseen.
#include "platform/user/PictureSlot.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A picture of one 4 x 2 layer whose pixels are all `value`, lent by `lease`.
std::unique_ptr<kvuser::Picture> filled(kvuser::PictureSlot& slot, uint32_t value,
                                        std::shared_ptr<std::vector<uint32_t>> lease = nullptr) {
  // The picture's layer takes a share of the lease, so the pixels live as long as the picture
  // does, even after this function's own share is gone.
  if (!lease) lease = std::make_shared<std::vector<uint32_t>>(8, value);
  // A picture from take() has no layers left from an earlier use, so the layer pushed below is
  // layer 0, the one valueOf reads.
  std::unique_ptr<kvuser::Picture> picture = slot.take();
  picture->width = 4;
  picture->height = 2;
  picture->layers.push_back({lease, lease->data(), 4, 2, {0, 0, 4, 2}, {0, 0, 4, 2}});
  return picture;
}

uint32_t valueOf(const kvuser::Picture& picture) { return picture.layers.at(0).pixels[0]; }

TEST(PictureSlot, TheLatestPictureWinsAndOnesNotShownAreDroppedWithTheirLeases) {
  kvuser::PictureSlot slot;
  EXPECT_EQ(nullptr, slot.latest());
  // The test keeps one share itself: the count is 2 while the picture holds its lease and 1 once
  // the picture is dropped.
  auto lent = std::make_shared<std::vector<uint32_t>>(8, 1u);
  EXPECT_TRUE(slot.publish(filled(slot, 1, lent))) << "the first picture wakes the display";
  // filled() calls take() before publish() runs, so the waiting picture 1 is still in the slot and
  // a different object is filled with 2.
  EXPECT_FALSE(slot.publish(filled(slot, 2))) << "one is waiting already";
  EXPECT_EQ(1, lent.use_count()) << "the dropped picture's lease ended";
  std::unique_ptr<kvuser::Picture> shown = slot.latest();
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(2u, valueOf(*shown));
  // latest() hands over ownership and empties the slot, so it gives null until the next publish.
  EXPECT_EQ(nullptr, slot.latest()) << "nothing new";
  slot.giveBack(std::move(shown));
  EXPECT_TRUE(slot.publish(filled(slot, 3)));
  EXPECT_EQ(3u, valueOf(*slot.latest()));
}

TEST(PictureSlot, PicturesAreReusedOnceShownOrDropped) {
  kvuser::PictureSlot slot;
  std::unique_ptr<kvuser::Picture> first = filled(slot, 1);
  // Only the address is kept, for comparison; the picture itself moves into the slot on the next
  // line.
  const kvuser::Picture* const storage = first.get();
  slot.publish(std::move(first));
  slot.publish(filled(slot, 2));  // drops the first
  std::unique_ptr<kvuser::Picture> reused = slot.take();
  EXPECT_EQ(storage, reused.get()) << "the dropped picture";
  EXPECT_TRUE(reused->layers.empty());
  std::unique_ptr<kvuser::Picture> shown = slot.latest();
  const kvuser::Picture* const shownStorage = shown.get();
  slot.giveBack(std::move(shown));
  EXPECT_EQ(shownStorage, slot.take().get()) << "the picture given back";
}

TEST(PictureSlot, WhileAPictureWaitsPaintersComposeNoneAndTheDisplayAsksOnceAfterwards) {
  kvuser::PictureSlot slot;
  EXPECT_TRUE(slot.wanted());
  EXPECT_FALSE(slot.takeDeclined()) << "nothing was declined";
  slot.publish(filled(slot, 1));
  // Asking has an effect: an answer of false is remembered as a declined paint. Two refusals still
  // give the display just one request below.
  EXPECT_FALSE(slot.wanted()) << "the waiting picture is shown first";
  EXPECT_FALSE(slot.wanted());
  EXPECT_FALSE(slot.takeDeclined()) << "a picture still waits";
  slot.giveBack(slot.latest());
  EXPECT_TRUE(slot.takeDeclined()) << "the paints since want a picture";
  EXPECT_FALSE(slot.takeDeclined()) << "once";
  // takeDeclined() has used up the request, so a display that could not act on it must put it
  // back.
  slot.askAgain();  // the display could not compose yet
  EXPECT_TRUE(slot.takeDeclined());
  EXPECT_TRUE(slot.wanted());
  EXPECT_FALSE(slot.pictureWaiting());
}

TEST(PictureSlot, PicturesFromAnotherThreadArriveWholeAndInOrder) {
  kvuser::PictureSlot slot;
  constexpr int kPictures = 2000;
  std::thread painter([&] {
    // Values start at 1 so that the first picture already exceeds the initial `last` of 0.
    for (int i = 1; i <= kPictures; ++i) slot.publish(filled(slot, static_cast<uint32_t>(i)));
  });
  uint32_t last = 0;
  // The limit on looks keeps the test from spinning forever if the last picture never arrives.
  for (int looks = 0; looks < 100000 && last != kPictures; ++looks) {
    if (std::unique_ptr<kvuser::Picture> picture = slot.latest()) {
      // Greater, not one more: the painter may replace pictures between two looks, so 5 may be
      // followed by 9.
      EXPECT_GT(valueOf(*picture), last) << "pictures come in order";
      EXPECT_EQ(valueOf(*picture), picture->layers.at(0).pixels[7]) << "a whole picture";
      last = valueOf(*picture);
      slot.giveBack(std::move(picture));
    }
    std::this_thread::yield();
  }
  painter.join();
  // The looks may run out before the painter ends. After the join the final picture is either
  // waiting here or was already seen, in which case `last` stays 2000.
  if (std::unique_ptr<kvuser::Picture> picture = slot.latest()) last = valueOf(*picture);
  EXPECT_EQ(static_cast<uint32_t>(kPictures), last);
}

}  // namespace
