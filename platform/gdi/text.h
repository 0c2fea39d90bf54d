// text.h - fonts and text output on device contexts.
//
// The layer draws every face with one built-in block font: a character cell is H pixels high
// (|lfHeight|, 16 for 0) and H / 2 wide (one more when the weight is 700 or above). A space is
// background only; every other character is a block of ink over columns 1 to width - 2 and rows
// H / 4 to H - 3 of its cell. Italic slants the ink: row r moves (H - 1 - r) / 4 pixels right, so
// the ink of the last character may pass the measured extent. Underline inks row H - 1 and
// strike-out row H / 2 across the cell. Every context starts with the stock font (16 pixels,
// weight 400, face "System"), black text on an opaque white background.
//
// Fonts are GDI objects: SelectObject and DeleteObject (dc.h) take them; the stock font stays.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/brush.h"
#include "platform/gdi/fonttypes.h"
#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

using HFONT = HGDIOBJ;

inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_ONLY_PRECIS = 7;

// A font of `logfont`. 0 with ERROR_INVALID_PARAMETER for null, ERROR_NOT_ENOUGH_MEMORY.
HFONT CreateFontIndirectW(const LOGFONTW* logfont);
// The font (OBJ_FONT) or bitmap (OBJ_BITMAP) selected into `hdc`; 0 with ERROR_INVALID_HANDLE.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Copies the LOGFONTW of a font into `buffer` (at most `size` bytes) and returns the bytes copied;
// with a null buffer returns sizeof(LOGFONTW). 0 with ERROR_INVALID_HANDLE for an object that is
// not a font.
int GetObjectW(HGDIOBJ object, int size, void* buffer);

// The extent of the first `count` characters in the context's font. FALSE with
// ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER (null text or size, negative count).
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
// Draws the characters with their cells' top-left corner at (x, y): the background (OPAQUE mode)
// over the whole extent, then the ink in the text colour; pixels outside the target are cut.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);

// Each returns the previous value, or CLR_INVALID (0xFFFFFFFF) / 0 for an unknown context.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// HORZRES and VERTRES: the target's size in pixels; LOGPIXELSX and LOGPIXELSY: 96, or the
// printer's resolution on a printer context (print.h); 0 for other indexes and unknown contexts.
int GetDeviceCaps(HDC hdc, int index);
// number x numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);
