// EmptySubbandBlock.cpp - the fixed empty blocks by place.
#include "kvapi/kvcodec/EmptySubbandBlock.h"

namespace {

// Maps a subband's place to a ready-made sequence of words. Thirteen arrays serve all 42 places,
// each named after the first place that uses it, and kByPlace pairs them with their lengths.
// Changing one array therefore changes every place that shares it.
constexpr uint32_t kPlace0[] = {0x840000FFu, 0xDFB7C5FFu, 0xDF4CC7FFu, 0x00000003u};
constexpr uint32_t kPlace1[] = {0x830000FFu, 0xFE8246FFu, 0x00000000u};
constexpr uint32_t kPlace3[] = {0x840000FFu, 0xDF1D06FFu, 0x00000000u};
constexpr uint32_t kPlace4[] = {0x830000FFu, 0x6A99BFFFu, 0x00000000u};
constexpr uint32_t kPlace12[] = {0x840000FFu, 0xCA22DFFFu, 0x00000000u};
constexpr uint32_t kPlace13[] = {0x830000FFu, 0x611BBFFFu, 0x00000000u};
constexpr uint32_t kPlace21[] = {0x820000FFu, 0x7753FFFFu, 0x00000000u};
constexpr uint32_t kPlace22[] = {0x830000FEu, 0xCDEFFFFFu, 0x00000000u};
constexpr uint32_t kPlace28[] = {0x830000FEu, 0xD02FFFFFu, 0x00000000u};
constexpr uint32_t kPlace30[] = {0x820000FFu, 0x77077FFFu, 0x00000000u};
constexpr uint32_t kPlace31[] = {0x810000F0u, 0xB1FFFFFFu, 0x00000000u};
constexpr uint32_t kPlace36[] = {0x820000FFu, 0x77089FFFu, 0x00000000u};
constexpr uint32_t kPlace37[] = {0x810000F0u, 0xC3FFFFFFu, 0x00000000u};

// The length is deduced from the array type, so it cannot drift from the data: 4 for kPlace0 and 3
// for the others.
template <int N>
constexpr EmptySubbandBlock block(const uint32_t (&words)[N]) {
  return {words, N};
}

// The position in this list is the place, so the order must not change. Place 7, the second entry
// of the second row, uses kPlace4.
constexpr EmptySubbandBlock kByPlace[42] = {
    block(kPlace0),  block(kPlace1),  block(kPlace1),  block(kPlace3),  block(kPlace4),  block(kPlace4),
    block(kPlace3),  block(kPlace4),  block(kPlace4),  block(kPlace3),  block(kPlace4),  block(kPlace4),
    block(kPlace12), block(kPlace13), block(kPlace13), block(kPlace12), block(kPlace13), block(kPlace13),
    block(kPlace12), block(kPlace13), block(kPlace13), block(kPlace21), block(kPlace22), block(kPlace22),
    block(kPlace21), block(kPlace22), block(kPlace22), block(kPlace21), block(kPlace28), block(kPlace28),
    block(kPlace30), block(kPlace31), block(kPlace31), block(kPlace30), block(kPlace31), block(kPlace31),
    block(kPlace36), block(kPlace37), block(kPlace37), block(kPlace36), block(kPlace37), block(kPlace37),
};

}  // namespace

// The result is a small copy whose pointer refers to static storage, so it stays valid for the
// whole run and nobody frees it.
EmptySubbandBlock emptySubbandBlock(int32_t place) { return kByPlace[place]; }
