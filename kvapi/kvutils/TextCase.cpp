// TextCase.cpp - the copies converted one character at a time.
#include "kvapi/kvutils/TextCase.h"

#include "platform/kernel/charcase.h"

namespace {

// Changes case by handing each character to the platform function as a buffer of length one, so
// the string keeps its length. The by-value parameter is the working copy, edited in place and
// then returned.
template <class Char>
std::basic_string<Char> eachCharacter(std::basic_string<Char> text, DWORD (*convert)(Char*, DWORD)) {
  for (Char& character : text) convert(&character, 1);
  return text;
}

}  // namespace

std::string toUpperString(std::string text) { return eachCharacter(std::move(text), CharUpperBuffA); }
std::u16string toUpperWString(std::u16string text) { return eachCharacter(std::move(text), CharUpperBuffW); }
std::string toLowerString(std::string text) { return eachCharacter(std::move(text), CharLowerBuffA); }
std::u16string toLowerWString(std::u16string text) { return eachCharacter(std::move(text), CharLowerBuffW); }
