// Block SAD kernels: extremes per size, which samples each member reads, 16-bit clamping, twins.
#include "kvapi/KVKBase/kernels/SadBlock.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kvapi/KVKBase/kernels/SadBlock_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Checks block SAD kernels by three means: flat blocks whose sums can be worked out by hand,
// random blocks against sums built from the scalar row kernel, and a sweep of the row twins over
// widths, shifts and strides. Blocks supplies two different random planes from one seed, so a
// failing case repeats. The byte kernels take strides in bytes; among the 16-bit ones, the
// fixed-size blocks count in samples, while the rectangle and row kernels count in bytes.
constexpr int32_t kStride = 40;

struct Blocks {
  explicit Blocks(unsigned seed) : a(kStride * 34), b(kStride * 34) {
    std::mt19937 rng(seed);
    for (auto& v : a) v = static_cast<uint8_t>(rng());
    for (auto& v : b) v = static_cast<uint8_t>(rng());
  }
  std::vector<uint8_t> a, b;
};

using Sad = uint32_t (*)(const uint8_t*, const uint8_t*, int32_t, int32_t);
using SadValue = uint32_t (*)(const uint8_t*, int32_t, int32_t);

TEST(SadBlock, ExtremesAndIdentity) {
  // The samples column is the number of samples read, so a black against a white block must give
  // 255 times it. The subsampled members read 8 samples per row: 16 * 8 = 128 and 32 * 8 = 256.
  const struct {
    Sad fn;
    SadValue value;
    uint32_t samples;
  } cases[] = {{sadBlock4x4, sadToValue4x4, 16},        {sadBlock8x8, sadToValue8x8, 64},
               {sadBlock16x16, sadToValue16x16, 256},   {sadBlock32x32, sadToValue32x32, 1024},
               {sadBlock16x16Subsampled, nullptr, 128}, {sadBlock32x32Subsampled, nullptr, 256}};
  const std::vector<uint8_t> zeros(kStride * 32, 0), full(kStride * 32, 255);
  Blocks random(1);
  // A copy in its own buffer makes the identity check compare equal contents at different
  // addresses.
  const std::vector<uint8_t> copy = random.a;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(255 * c.samples, c.fn(zeros.data(), full.data(), kStride, kStride));
    EXPECT_EQ(0u, c.fn(random.a.data(), copy.data(), kStride, kStride));
    if (c.value) {
      EXPECT_EQ(255 * c.samples, c.value(zeros.data(), kStride, 255));
      EXPECT_EQ(255 * c.samples, c.value(zeros.data(), kStride, 511));  // low byte only
      EXPECT_EQ(0u, c.value(full.data(), kStride, 255));
    }
  }
  EXPECT_EQ(16320u, sadBlock8x8SharedStride(zeros.data(), full.data(), kStride));
}

// Each member against a sum over exactly the samples it reads.
TEST(SadBlock, MembersReadTheirSamples) {
  Blocks s(2);
  const uint8_t *a = s.a.data(), *b = s.b.data();
  // Sums eight samples of one row starting at col; the strides can be 0 because only a single row
  // is read.
  auto rowSad = [&](int row, int col) {
    return sadRows_scalar(a + row * kStride + col, b + row * kStride + col, 0, 0, 8, 1);
  };
  uint32_t sub16 = 0, sub32 = 0, rows0124 = 0;
  // The 16x16 pattern is a checkerboard of 8-sample runs: even rows start at column 0, odd rows at
  // column 8.
  for (int r = 0; r < 16; ++r) sub16 += rowSad(r, r % 2 ? 8 : 0);
  // The 32x32 start column repeats every four rows as 0, 16, 8, 24, so four rows together cover
  // all 32 columns once.
  for (int r = 0; r < 32; ++r) sub32 += rowSad(r, (int[]){0, 16, 8, 24}[r % 4]);
  for (int r : {0, 1, 2, 4}) rows0124 += rowSad(r, 0);
  EXPECT_EQ(sub16, sadBlock16x16Subsampled(a, b, kStride, kStride));
  EXPECT_EQ(sub32, sadBlock32x32Subsampled(a, b, kStride, kStride));
  EXPECT_EQ(rows0124, sadBlock8x8Rows0124(a, b, kStride));
  // The argument orders differ: sadRows_scalar takes the strides before width and rows,
  // sadRectangle after them.
  EXPECT_EQ(sadRows_scalar(a, b, kStride, kStride, 16, 1), sadRectangle(a, b, 16, 1, kStride, kStride));
  EXPECT_EQ(sadRows_scalar(a, b, kStride, kStride, 8, 3), sadRectangle(a, b, 8, 3, kStride, kStride));
  // Negative strides walk upwards.
  EXPECT_EQ(rowSad(2, 0) + rowSad(1, 0) + rowSad(0, 0),
            sadRectangle(a + 2 * kStride, b + 2 * kStride, 8, 3, -kStride, -kStride));
  EXPECT_EQ(0u, sadRectangle(a, b, 0, 5, kStride, kStride));

  const std::vector<uint8_t> ones(kStride * 8, 1), full(kStride * 8, 255);
  uint32_t doubled = 0;
  // The extra output is twice the sum of the first block only: 2 * 64 * 1 = 128 here, and 2 * 64 *
  // 255 = 32640 once the blocks are swapped.
  EXPECT_EQ(254u * 64, sadBlock8x8WithSum(ones.data(), full.data(), kStride, &doubled));
  EXPECT_EQ(128u, doubled);
  sadBlock8x8WithSum(full.data(), ones.data(), kStride, &doubled);
  EXPECT_EQ(32640u, doubled);
}

TEST(SadBlock, Int16SamplesClampBeforeDifferencing) {
  std::vector<int16_t> a(16 * 16), b(16 * 16);
  for (size_t i = 0; i < a.size(); ++i) {
    // Clamped to 0..255, 300 becomes 255 and -5 becomes 0, so both blocks are equal; without
    // clamping, the pairs would differ by 45 and 5.
    a[i] = i % 2 ? -5 : 300;
    b[i] = i % 2 ? 0 : 255;
  }
  EXPECT_EQ(0u, sadBlock16x16Int16(a.data(), b.data(), 16, 16));
  std::mt19937 rng(3);
  // Gives values from -70 to 329, so samples fall below, inside and above the byte range.
  for (auto& v : a) v = static_cast<int16_t>(rng() % 400 - 70);
  for (auto& v : b) v = static_cast<int16_t>(rng() % 400 - 70);
  // The same distance is 16 samples for the block kernel and 32 bytes for the rectangle kernel.
  EXPECT_EQ(sadBlock8x8Int16(a.data(), b.data(), 16, 16), sadRectangleInt16(a.data(), b.data(), 8, 8, 32, 32));
  EXPECT_EQ(sadRows16_scalar(a.data(), b.data(), 32, 32, 16, 16), sadBlock16x16Int16(a.data(), b.data(), 16, 16));
}

TEST(SadBlock, EveryTwinMatchesScalar) {
  for (const auto& twin : kSadRowsTwins) {
    if (!kernelIsaAvailable(twin.isa)) continue;
    for (uint32_t width : kvtest::kTwinWidths)
      for (int shift : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << twin.name << " width=" << width << " shift=" << shift);
        Blocks s(width + shift);
        const int32_t stride = static_cast<int32_t>(width + 5);
        // One row fewer than fits in the plane. The calls below take rows / 2 where the second
        // plane has a wider stride, and rows / 3 where 16-bit rows are twice as long, to stay
        // inside the buffers.
        const uint32_t rows = static_cast<uint32_t>(s.a.size() - shift) / stride - 1;
        EXPECT_EQ(sadRows_scalar(s.a.data() + shift, s.b.data(), stride, stride + 1, width, rows / 2),
                  twin.fn(s.a.data() + shift, s.b.data(), stride, stride + 1, width, rows / 2));
        EXPECT_EQ(sadRowsToValue_scalar(s.a.data() + shift, stride, s.b[0], width, rows),
                  kSadRowsToValueTwins[0].fn(s.a.data() + shift, stride, s.b[0], width, rows));
        const int16_t* a16 = reinterpret_cast<const int16_t*>(s.a.data());
        const int16_t* b16 = reinterpret_cast<const int16_t*>(s.b.data() + 2 * shift);
        EXPECT_EQ(sadRows16_scalar(a16, b16, 2 * stride, 2 * stride, width, rows / 3),
                  kSadRows16Twins[0].fn(a16, b16, 2 * stride, 2 * stride, width, rows / 3));
      }
  }
}

}  // namespace
