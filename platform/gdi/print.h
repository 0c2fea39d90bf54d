// print.h - the print dialog and print jobs on a printer context.
//
// The layer has one printer: a page of 850 x 1100 pixels at 100 dots per inch. The dialog is
// never shown; it answers as the test hooks say (print_test_hooks.h: accept by default). A
// printer context is a device context on the page, drawn on like any other; each EndPage keeps
// the page's pixels with the document, and EndDoc makes the document a printed one.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/gditypes.h"
#include "platform/kernel/resources.h"
#include "platform/user/usertypes.h"

inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
inline constexpr int SP_ERROR = -1;

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
};

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

// Runs the dialog (PD_RETURNDEFAULT: the default printer without a dialog). On acceptance, with
// PD_RETURNDC, hDC gets a new printer context (DeleteDC frees it); hDevMode and hDevNames stay
// null (the layer has no device blocks). FALSE when the dialog is cancelled, when there is no
// printer, or when lStructSize is not sizeof(PRINTDLGA).
BOOL PrintDlgA(PRINTDLGA* dialog);
// Starts a document on a printer context: a job number above 0, or SP_ERROR for another context
// or while a document is open on it.
int StartDocW(HDC hdc, const DOCINFOW* info);
// Starts a page (all white). Above 0, or SP_ERROR without an open document.
int StartPage(HDC hdc);
// Ends the page: its pixels join the document. Above 0, or SP_ERROR without a started page.
int EndPage(HDC hdc);
// Ends the document, which joins the printed documents. Above 0, or SP_ERROR without one.
int EndDoc(HDC hdc);
