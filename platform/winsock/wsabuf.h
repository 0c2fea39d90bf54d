// wsabuf.h - WSABUF, the buffer descriptor of the scatter and gather calls.
//
// Kept apart from the other records because the layer's POSIX files use it too: it declares no
// name that the C library also declares.
#pragma once

#include "platform/kernel/base/types.h"

// {length, pointer}, in that order; the pointer makes the record pointer-sized here.
struct WSABUF {
  ULONG len;
  CHAR* buf;
};
using LPWSABUF = WSABUF*;
