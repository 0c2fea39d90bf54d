// OLE_COLOR translation: plain colours, palette-relative colours, system colours and refusals.
#include "platform/com/olecolor.h"

#include <gtest/gtest.h>

namespace {

TEST(OleTranslateColor, TranslatesEachKindOfColour) {
  // The top byte selects the kind: 0x00 passes through, 0x02 is stripped (0x02ABCDEF gives
  // 0x00ABCDEF), and 0x80 makes the low bits a system colour index.
  const struct {
    OLE_COLOR colour;
    COLORREF expected;
  } cases[] = {{0x00123456, 0x00123456},
               {0x02ABCDEF, 0x00ABCDEF},
               {0x80000005, 0x00FFFFFF},   // window
               {0x8000000F, 0x00C0C0C0},   // button face
               {0x80000008, 0x00000000}};  // window text
  for (const auto& c : cases) {
    // No case expects 1, so a result that was never written fails.
    COLORREF translated = 1;
    EXPECT_EQ(S_OK, OleTranslateColor(c.colour, 0, &translated)) << std::hex << c.colour;
    EXPECT_EQ(c.expected, translated) << std::hex << c.colour;
  }
  // A null result pointer is allowed and merely validates the colour.
  EXPECT_EQ(S_OK, OleTranslateColor(0x00FF0000, 0, nullptr));
}

TEST(OleTranslateColor, RefusesUnknownKindsAndLeavesTheResult) {
  // Index 0x1F is one past the last system colour, COLOR_MENUBAR (30).
  for (OLE_COLOR colour : {0x8000001Fu, 0x01000001u, 0x40000000u}) {
    COLORREF translated = 0x77;
    EXPECT_EQ(E_INVALIDARG, OleTranslateColor(colour, 0, &translated)) << std::hex << colour;
    EXPECT_EQ(0x77u, translated);
  }
}

}  // namespace
