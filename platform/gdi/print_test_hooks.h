// print_test_hooks.h - seams for tests of printing: the dialog's answer and the printed pages.
//
// Product code never includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/usertypes.h"

namespace kvtest {

struct PrintedPage {
  int width;
  int height;
  std::vector<uint32_t> pixels;  // top row first, 0x00RRGGBB
};

struct PrintedDocument {
  std::u16string name;
  std::vector<PrintedPage> pages;
};

// How the next dialogs answer: accepted (default) or cancelled, and whether a printer exists.
void setPrintDialogAnswer(bool accept, bool printerPresent = true);
// The owner window and flags of the last dialog run, 0 before any.
HWND lastPrintDialogOwner();
DWORD lastPrintDialogFlags();
// Documents ended with EndDoc, oldest first.
std::vector<PrintedDocument> printedDocuments();
// Forgets the documents and restores the default answer.
void resetPrinting();

}  // namespace kvtest
