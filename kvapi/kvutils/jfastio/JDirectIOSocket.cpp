// JDirectIOSocket.cpp - the unbuffered open.
#include "kvapi/kvutils/jfastio/JDirectIOSocket.h"

#include "platform/files/fileapi.h"

// Opens a file without system buffering, mapping `shared` to read and write sharing or none.
JDirectIOSocket::JDirectIOSocket(const char* path, int mode, bool shared)
    : JFileSocket(path, mode, shared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, FILE_FLAG_NO_BUFFERING) {}
