// print.cpp - the layer's one printer: dialog answers, printer contexts and their jobs.
#include "platform/gdi/print.h"

#include <map>
#include <mutex>

#include "platform/gdi/GdiState.h"
#include "platform/gdi/print_test_hooks.h"

using kvgdi::GdiState;
using kvgdi::gdiState;

namespace {

constexpr int kPageWidth = 850;
constexpr int kPageHeight = 1100;
constexpr int kPrinterDpi = 100;

// A document under way on one printer context. StartDocW creates it, each StartPage and EndPage
// pair adds a page, and EndDoc moves the document to the printed list and erases the job.
struct Job {
  kvtest::PrintedDocument document;
  bool pageStarted = false;
};

// Guarded by the GDI lock.
struct PrintState {
  bool accept = true;
  bool printerPresent = true;
  HWND lastOwner = 0;
  DWORD lastFlags = 0;
  int nextJob = 1;
  // Keyed by printer context, so each context has at most one open document.
  std::map<HDC, Job> jobs;
  std::vector<kvtest::PrintedDocument> printed;
};

PrintState& printState() {
  // Allocated once and never freed, so it stays usable while other static objects are destroyed at
  // exit.
  static PrintState* const state = new PrintState;
  return *state;
}

bool isPrinterContext(GdiState& state, HDC hdc) {
  const kvgdi::DeviceContext* context = state.contexts.find(hdc);
  // A nonzero printerDpi is what tells a printer context from window and memory contexts.
  return context != nullptr && context->printerDpi != 0;
}

}  // namespace

BOOL PrintDlgA(PRINTDLGA* dialog) {
  if (dialog == nullptr || dialog->lStructSize != sizeof(PRINTDLGA)) return FALSE;
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  PrintState& print = printState();
  // Recorded before any refusal, so the test hooks see the owner and flags of a cancelled dialog
  // too.
  print.lastOwner = dialog->hwndOwner;
  print.lastFlags = dialog->Flags;
  if (!print.printerPresent) return FALSE;
  // PD_RETURNDEFAULT asks no question, so a set refusal does not apply to it; a missing printer
  // has already failed both kinds.
  if ((dialog->Flags & PD_RETURNDEFAULT) == 0 && !print.accept) return FALSE;
  dialog->hDevMode = nullptr;
  dialog->hDevNames = nullptr;
  dialog->hDC = 0;
  if ((dialog->Flags & PD_RETURNDC) != 0) {
    // The context owns its page surface directly and has no window, which lets DeleteDC accept it.
    kvgdi::DeviceContext context;
    context.target = kvgdi::makeSurface(kPageWidth, kPageHeight);
    context.printerDpi = kPrinterDpi;
    if (!context.target) return FALSE;
    // A new surface is all 0, which is black, while paper has to start white.
    std::fill(context.target->pixels.begin(), context.target->pixels.end(), 0xFFFFFFu);
    dialog->hDC = state.contexts.insert(context);
    if (dialog->hDC == 0) return FALSE;
  }
  return TRUE;
}

int StartDocW(HDC hdc, const DOCINFOW* info) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  PrintState& print = printState();
  if (!isPrinterContext(state, hdc) || print.jobs.count(hdc) != 0) return SP_ERROR;
  Job job;
  // The name is copied into the job; a null record or null name leaves it empty.
  if (info != nullptr && info->lpszDocName != nullptr) job.document.name = info->lpszDocName;
  print.jobs.emplace(hdc, std::move(job));
  // Numbers start at 1 and are used up only by a successful start, so a result never equals
  // SP_ERROR through a failed attempt.
  return print.nextJob++;
}

int StartPage(HDC hdc) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const auto job = printState().jobs.find(hdc);
  kvgdi::Surface* page = kvgdi::targetOf(state, hdc);
  if (job == printState().jobs.end() || page == nullptr || !isPrinterContext(state, hdc)) return SP_ERROR;
  // All pages of a context share one surface, so what the previous page left must be wiped.
  // Calling this again before EndPage starts the same page afresh.
  std::fill(page->pixels.begin(), page->pixels.end(), 0xFFFFFFu);
  job->second.pageStarted = true;
  return 1;
}

int EndPage(HDC hdc) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  const auto job = printState().jobs.find(hdc);
  const kvgdi::Surface* page = kvgdi::sourceOf(state, hdc);
  if (job == printState().jobs.end() || !job->second.pageStarted || page == nullptr) return SP_ERROR;
  // The pixels are copied, because the next StartPage paints over this surface.
  job->second.document.pages.push_back({page->width, page->height, page->pixels});
  // A second EndPage now fails until StartPage is called again.
  job->second.pageStarted = false;
  return 1;
}

int EndDoc(HDC hdc) {
  GdiState& state = gdiState();
  std::lock_guard hold(state.mutex);
  PrintState& print = printState();
  const auto job = print.jobs.find(hdc);
  if (job == print.jobs.end()) return SP_ERROR;
  // Only pages closed by EndPage are in the document; one still started is not added.
  print.printed.push_back(std::move(job->second.document));
  print.jobs.erase(job);
  return 1;
}

void kvtest::setPrintDialogAnswer(bool accept, bool printerPresent) {
  std::lock_guard hold(gdiState().mutex);
  printState().accept = accept;
  printState().printerPresent = printerPresent;
}

HWND kvtest::lastPrintDialogOwner() {
  std::lock_guard hold(gdiState().mutex);
  return printState().lastOwner;
}

DWORD kvtest::lastPrintDialogFlags() {
  std::lock_guard hold(gdiState().mutex);
  return printState().lastFlags;
}

std::vector<kvtest::PrintedDocument> kvtest::printedDocuments() {
  std::lock_guard hold(gdiState().mutex);
  // Returns a copy made under the lock, so later jobs do not change the caller's list.
  return printState().printed;
}

// Open jobs are dropped as well, so EndPage and EndDoc on their contexts then return SP_ERROR. The
// contexts themselves remain, and job numbers continue from where they were.
void kvtest::resetPrinting() {
  std::lock_guard hold(gdiState().mutex);
  PrintState& print = printState();
  print.accept = true;
  print.printerPresent = true;
  print.lastOwner = 0;
  print.lastFlags = 0;
  print.printed.clear();
  print.jobs.clear();
}
