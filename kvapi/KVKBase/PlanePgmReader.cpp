// PlanePgmReader.cpp - binary PGM files into planes.
//
// Rejects (null) a file that cannot be opened, does not start with "P5", lacks the three header
// numbers after at most one comment line, or gives implausible sizes (PnmHeader.h).
#include <cstring>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/fileformats/PnmHeader.h"

Plane* Plane::loadPGM(uint32_t format, const char* fileName) {
  FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) return nullptr;
  PnmFileCloser closer{file};
  char magic[512];
  int width = 0, height = 0, maximum = 0;
  if (!readPnmMagic(file, magic) || std::strncmp(magic, "P5", 2) != 0) return nullptr;
  if (!readPnmSizes(file, &width, &height, &maximum, false) || !pnmSizesPlausible(width, height, 1)) return nullptr;
  std::fgetc(file);
  Plane* plane = allocConstruct(format, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0);
  for (int y = 0; y < height; ++y)
    if (std::fread(plane->m_rowTable[y], 1, static_cast<size_t>(width), file) != static_cast<size_t>(width)) break;
  return plane;
}
