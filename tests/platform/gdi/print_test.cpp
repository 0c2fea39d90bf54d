// Tests of the print dialog and print jobs: the dialog's answers and flags, and the pages a
// document keeps.
#include "platform/gdi/print.h"

#include "platform/gdi/print_test_hooks.h"
#include "platform/gdi/text.h"
#include "tests/support/GdiTest.h"

namespace {

class PrintTest : public GdiTest {
 protected:
  // The dialog answer and the printed documents live outside the fixture, so they are reset here
  // or one test's settings would reach the next.
  void TearDown() override {
    kvtest::resetPrinting();
    GdiTest::TearDown();
  }
  static PRINTDLGA dialogFor(HWND owner, DWORD flags) {
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.Flags = flags;
    return dialog;
  }
};

TEST_F(PrintTest, PrintsThePagesOfADocument) {
  const HWND owner = makeWindow(10, 10);
  PRINTDLGA dialog = dialogFor(owner, PD_RETURNDC);
  ASSERT_TRUE(PrintDlgA(&dialog));
  ASSERT_NE(0u, dialog.hDC);
  EXPECT_EQ(owner, kvtest::lastPrintDialogOwner());
  EXPECT_EQ(100, GetDeviceCaps(dialog.hDC, LOGPIXELSY));
  EXPECT_EQ(850, GetDeviceCaps(dialog.hDC, HORZRES));

  // Pages exist only inside a document: StartPage fails before StartDocW, and a second StartDocW
  // fails while the first document is open.
  EXPECT_EQ(SP_ERROR, StartPage(dialog.hDC));
  DOCINFOW info{sizeof(DOCINFOW), u"report", nullptr, nullptr, 0};
  EXPECT_GT(StartDocW(dialog.hDC, &info), 0);
  EXPECT_EQ(SP_ERROR, StartDocW(dialog.hDC, &info));
  EXPECT_GT(StartPage(dialog.hDC), 0);
  TextOutW(dialog.hDC, 0, 0, u"x", 1);
  EXPECT_GT(EndPage(dialog.hDC), 0);
  EXPECT_GT(EndDoc(dialog.hDC), 0);
  EXPECT_TRUE(DeleteDC(dialog.hDC));

  // The context is already deleted, so the finished pages must be kept independently of it.
  const std::vector<kvtest::PrintedDocument> printed = kvtest::printedDocuments();
  ASSERT_EQ(1u, printed.size());
  EXPECT_EQ(u"report", printed[0].name);
  ASSERT_EQ(1u, printed[0].pages.size());
  const kvtest::PrintedPage& page = printed[0].pages[0];
  EXPECT_EQ(850, page.width);
  // Pixels are indexed as row * width + column, so this is row 9, column 3; the next check, at row
  // 50, column 50, lies clear of the single character and finds white paper.
  EXPECT_EQ(0x000000u, page.pixels[9 * 850 + 3]);  // ink of the "x"
  EXPECT_EQ(0xFFFFFFu, page.pixels[50 * 850 + 50]);
}

TEST_F(PrintTest, AnswersAsTheDialogWouldBe) {
  // This answer makes the dialog fail, yet the PD_RETURNDEFAULT call below succeeds under the same
  // setting because it does not consult the answer.
  kvtest::setPrintDialogAnswer(false);
  PRINTDLGA dialog = dialogFor(0, PD_RETURNDC);
  EXPECT_FALSE(PrintDlgA(&dialog));
  // The default printer needs no dialog.
  dialog = dialogFor(0, PD_RETURNDC | PD_RETURNDEFAULT);
  ASSERT_TRUE(PrintDlgA(&dialog));
  EXPECT_EQ(PD_RETURNDC | PD_RETURNDEFAULT, kvtest::lastPrintDialogFlags());
  DeleteDC(dialog.hDC);
  // The second argument governs the default printer: with false, the request fails although the
  // dialog itself would accept.
  kvtest::setPrintDialogAnswer(true, false);
  dialog = dialogFor(0, PD_RETURNDC | PD_RETURNDEFAULT);
  EXPECT_FALSE(PrintDlgA(&dialog));
  dialog.lStructSize = 4;
  kvtest::setPrintDialogAnswer(true);
  EXPECT_FALSE(PrintDlgA(&dialog));
}

}  // namespace
