// BmpReader.h - reading uncompressed BMP files into planes and bitmaps.
//
// Files of more than 8 bits per pixel are read as B, G, R bytes into a PLANE_BGR plane (format 3,
// or a BITMAP_BGR24 bitmap), others as one byte per pixel into a format-10 plane (or a BITMAP_NB8
// bitmap) without reading the palette, so indices become grey values. The plane's pitch is the
// file's padded row length; rows are stored top row first.
//
// Rejected with -1: a file that does not start with "BM", a header cut short, a width or height
// below 1, pixel rows larger than 1 GiB, and a header whose pixel data (at its own bit depth, at
// least one bit per pixel) would run past the end of the file. Each failure writes one line to standard error; nothing
// throws.
//
// Thread safety: each call works on its own file and buffers; messages share the standard streams.
#pragma once

#include <cstdio>

#include "kvapi/KVKBase/fileformats/BmpFormat.h"

class Bitmap;
class Plane;

// Reads "BM" and the 52 header bytes: 1, or -1 for another signature or a short header. With
// verbose the header is dumped to standard output.
int readBMPHeader(FILE* file, BMPImageHeader* header, bool verbose);

// 1 with a new owning plane in *result (a plane held before is not freed); -1 for a header that
// cannot be read, -2 when the file cannot be opened, -3 when memory cannot be obtained.
int readBMP2Plane(const char* fileName, Plane** result, bool verbose);
// The same into a new bitmap; a bitmap that *result held before is deleted first.
int readBMP2Bitmap(const char* fileName, Bitmap** result, bool verbose);
