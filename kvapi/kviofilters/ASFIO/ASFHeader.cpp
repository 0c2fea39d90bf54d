// ASFHeader.cpp - creation and release of header records.
#include "kvapi/kviofilters/ASFIO/ASFHeader.h"

ASFHeader* asfNewHeader() {
  auto* header = new ASFHeader();
  header->languages.emplace_back("American English");
  return header;
}

void asfFreeHeader(ASFHeader* header) { delete header; }
