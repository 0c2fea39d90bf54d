// JDDException.cpp - the owned text of the DirectDraw error.
#include "kvactivexctrl/pictor/internal/presentation/JDDException.h"

#include <cstring>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

namespace {

// Gives each error its own heap copy of the call's name, freed by the destructor; a failed
// allocation leaves null.
char* copyOf(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(leakMalloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

JDDException::JDDException(const char* text, HRESULT code) : m_text(copyOf(text)), m_code(code) {}

// Copying through text() keeps a null m_text away from strlen.
JDDException::JDDException(const JDDException& other) : m_text(copyOf(other.text())), m_code(other.m_code) {}

JDDException::~JDDException() { leakFree(m_text); }
