// ParamListReader.h - reads the parameter list of an RPC request or answer line.
//
// A list is zero or more `name=value` separated by ","; blanks (space, tab) may stand around
// every name, "=", value and ",". Names are one or more digits, letters, "_", ".", "[", "]" or
// bytes 0x80 to 0xFF. The first character of a value picks its type:
//   "      a text up to the next unescaped double quote; escapes \" \' \\ \n \r \t, \x with one
//          or two hex digits, \0 with up to three octal digits (kept to 8 bits); a backslash
//          before anything else stands for itself
//   [      a binary block: hex digit pairs (a lone digit is a byte of its own), ":", ".", ","
//          and blanks ignored between bytes, then "]"
//   0-9 + - .  a number: with ".", "e", "E", "d" or "D" after the sign and digits a double
//          ("d" and "D" are exponent letters like "e"); otherwise an integer, 0x/0X hex, leading
//          0 octal or decimal, wrapping in 64 bits; a sign without digits is 0
//   t f    exactly "true" or "false"; what follows the word is not checked
// The list ends at the first character after a value and its blanks that is not ",".
//
// Rejected, each as a JRPCProtocolError with the code of JRPCError.h:
//   -5  a name not followed by "=" (also a "," after the last parameter); text: the list
//   -6  "=" with an empty name; text "???"
//   -7  a text without its closing quote; text: the parameter's name
//   -8  any other character inside a binary block, or a block of more than 0xFFFFFFFF bytes;
//       text: the parameter's name
//   -9  a binary block without "]"; text: the parameter's name
//   -10 a value that starts with anything else, "t"/"f" not starting true/false; text: the name
// The text ends at its terminating zero. Reading never looks past it, uses no recursion, and
// takes time and memory linear in the text's length.
//
// Thread safety: reentrant.
#pragma once

#include <cstddef>

class JVariant;

// Reads the list at `text` into a chain: the first parameter into `first`, each further one into
// a new JVariant linked as the next of the one before (the caller deletes those). Returns the
// number of characters consumed, up to the first one after the list. On an error nothing is left
// allocated, `first` is reset and the JRPCProtocolError is thrown.
size_t readParamList(JVariant& first, const char* text);
