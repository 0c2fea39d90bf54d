// JGenericError.h - an error with a code, a full text naming its throw site, and a function.
//
// The text reads "<file>(<line>) : function <function>[(<detail>)] : <message>"; the detail part
// is left out when the detail is empty. The object serialisation raises its errors as
// JSerialisationError and JDeserialisationError, both JGenericError<unsigned, 0>. Logs nothing.
//
// Thread safety: an error belongs to one thread; describe may run on any thread.
#pragma once

#include <cstring>
#include <string>

#include "kvapi/kvutils/base/JError.h"

template <class CodeType, CodeType kCode>
class JGenericError : public JError {
 public:
  // Null texts count as empty.
  JGenericError(const char* message, const char* function, const char* detail, const char* file, int line)
      : JError(file, line), code(kCode), function(function ? function : "") {
    const std::string detailText = detail ? detail : "";
    text = std::string(file ? file : "") + "(" + std::to_string(line) + ") : function " + this->function +
           (detailText.empty() ? "" : "(" + detailText + ")") + " : " + (message ? message : "");
  }

  // Copies the whole text with its terminator when size is greater than its length; otherwise
  // writes an empty text (nothing for size 0).
  void describe(char* buffer, int size) const override {
    if (size <= 0) return;
    if (static_cast<size_t>(size) > text.size())
      std::memcpy(buffer, text.c_str(), text.size() + 1);
    else
      buffer[0] = '\0';
  }

  CodeType code;
  std::string text;
  std::string function;
};
