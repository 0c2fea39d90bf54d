// JNoSpaceLeftError.cpp - the disk-full write error.
#include "kvapi/kvutils/base/JNoSpaceLeftError.h"

#include "platform/kernel/base/winerror.h"

JNoSpaceLeftError::JNoSpaceLeftError(const char* file, int line)
    : JSysError(ERROR_DISK_FULL, "WriteFile", file, line) {}
