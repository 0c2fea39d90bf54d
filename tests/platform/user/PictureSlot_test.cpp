// PictureSlot_test.cpp - the hand-off of pictures to the display thread: the latest wins,
// unshown ones are dropped, and pictures are reused rather than made anew.
#include "platform/user/PictureSlot.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

std::unique_ptr<kvuser::Picture> filled(kvuser::PictureSlot& slot, uint32_t value) {
  std::unique_ptr<kvuser::Picture> picture = slot.take();
  picture->width = 4;
  picture->height = 2;
  picture->pixels.assign(8, value);
  return picture;
}

TEST(PictureSlot, TheLatestPictureWinsAndOnesNotShownAreDropped) {
  kvuser::PictureSlot slot;
  EXPECT_EQ(nullptr, slot.latest());
  EXPECT_TRUE(slot.publish(filled(slot, 1))) << "the first picture wakes the display";
  EXPECT_FALSE(slot.publish(filled(slot, 2))) << "one is waiting already";
  const kvuser::Picture* shown = slot.latest();
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(2u, shown->pixels[0]);
  EXPECT_EQ(nullptr, slot.latest()) << "nothing new";
  EXPECT_TRUE(slot.publish(filled(slot, 3)));
  EXPECT_EQ(3u, slot.latest()->pixels[0]);
}

TEST(PictureSlot, PicturesAreReusedOnceShownOrDropped) {
  kvuser::PictureSlot slot;
  std::unique_ptr<kvuser::Picture> first = filled(slot, 1);
  const uint32_t* const storage = first->pixels.data();
  slot.publish(std::move(first));
  slot.publish(filled(slot, 2));  // drops the first
  std::unique_ptr<kvuser::Picture> reused = slot.take();
  EXPECT_EQ(storage, reused->pixels.data()) << "the dropped picture's pixels";
}

TEST(PictureSlot, PicturesFromAnotherThreadArriveWholeAndInOrder) {
  kvuser::PictureSlot slot;
  constexpr int kPictures = 2000;
  std::thread painter([&] {
    for (int i = 1; i <= kPictures; ++i) slot.publish(filled(slot, static_cast<uint32_t>(i)));
  });
  uint32_t last = 0;
  for (int looks = 0; looks < 100000 && last != kPictures; ++looks) {
    if (const kvuser::Picture* picture = slot.latest()) {
      EXPECT_GT(picture->pixels[0], last) << "pictures come in order";
      EXPECT_EQ(picture->pixels[0], picture->pixels[7]) << "a whole picture";
      last = picture->pixels[0];
    }
    std::this_thread::yield();
  }
  painter.join();
  if (const kvuser::Picture* picture = slot.latest()) last = picture->pixels[0];
  EXPECT_EQ(static_cast<uint32_t>(kPictures), last);
}

}  // namespace
