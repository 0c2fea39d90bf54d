// BmpWriter.h - writing planes as uncompressed BMP files.
//
// A PLANE_BGR plane (format 3) becomes a 24-bit file, a plane of one-byte pixels (any format) an
// 8-bit file with a grey palette. Rows go bottom first, padded with zeros to a multiple of 4. Each
// failure writes one line to standard error; nothing throws.
//
// Thread safety: each call works on its own file and buffers; messages share the standard streams.
#pragma once

#include <cstdio>

#include "kvapi/KVKBase/fileformats/BmpFormat.h"

class Plane;

// Writes "BM" and the 52 header bytes; with verbose, dumps the header to standard output after a
// "Size of BMP Image Header: 52" line.
void writeBMPHeader(FILE* file, const BMPImageHeader* header, bool verbose);

// 1 on success, -1 for a plane of another format, -2 when the file cannot be opened or written,
// -3 when memory cannot be obtained.
int savePlaneAsBMP(const Plane* plane, const char* fileName, bool verbose);
