// PnmHeader.h - the text header of binary PGM and PPM files: magic token, width, height, maximum.
//
// The magic token is bounded to 511 characters and a skipped header line to 512. Sizes are
// plausible when both are at least 1 and the samples fit in 1 GiB.
//
// Thread safety: plain functions on the caller's file.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads the first white-space-delimited token into token (511 characters at most).
bool readPnmMagic(FILE* file, char (&token)[512]);

// Reads width, height and maximum; when fewer than three numbers come, skips the rest of the line
// (one comment line) and reads them again. With fromLine, a third try takes them from the text of
// the next line. False when every try fails.
bool readPnmSizes(FILE* file, int* width, int* height, int* maximum, bool fromLine);

// True for sizes of at least 1 whose samples of `bytesPerPixel` fit in 1 GiB.
bool pnmSizesPlausible(int width, int height, int bytesPerPixel);

// Closes the file at the end of a scope.
struct PnmFileCloser {
  FILE* file;
  ~PnmFileCloser() { std::fclose(file); }
};
