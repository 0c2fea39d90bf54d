// BitmapRefusal.h - the Critical assertion line and error of a refused bitmap operation.
#pragma once

// Logs "FATAL ASSERTION FAILED !! (0): <message>" at level 12 and throws that text as a
// JTextError*.
[[noreturn]] void refuseInBitmapSwitch(const char* message);
