// JDDException.h - the error the display control's DirectDraw layer throws: the name of the call
// that failed and its result code.
//
// Thrown and caught by value. The text is an owned copy; copying the error copies it.
//
// Thread safety: an error belongs to one thread.
#pragma once

#include "platform/kernel/base/types.h"

class JDDException {
 public:
  // Copies `text`, the failed call's name. REQUIRES: `text` is not null.
  JDDException(const char* text, HRESULT code);
  JDDException(const JDDException& other);
  JDDException& operator=(const JDDException&) = delete;
  ~JDDException();

  // The call's name; the empty text when memory for the copy could not be had.
  const char* text() const { return m_text != nullptr ? m_text : ""; }
  HRESULT code() const { return m_code; }

 private:
  char* m_text;
  HRESULT m_code;
};

// The hook the DirectDraw layer hands failed result codes to; it does nothing.
inline void ddTrace(HRESULT /*code*/) {}
