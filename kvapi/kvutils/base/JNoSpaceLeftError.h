// JNoSpaceLeftError.h - a write that failed because the disk (or a quota) is full.
//
// Callers that must tell a full disk apart from other write failures catch it first; it is a
// JSysError with code ERROR_DISK_FULL (112) and the function "WriteFile", so callers that do not
// care catch it as JSysError or JError. Thrown by pointer like every JError.
#pragma once

#include "kvapi/kvutils/base/JError.h"

class JNoSpaceLeftError : public JSysError {
 public:
  // Logs its THROW line as every JSysError does.
  JNoSpaceLeftError(const char* file, int line);
};
