// FrameworkLog.cpp - the framework's record writer and its context text.
#include "common/FrameworkLog.h"

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/TypeName.h"

namespace {

// Writes records under one fixed context, the type name of an untyped pointer, which is read while
// this mutex is held. The mutex is created on first use.
JMutex& typeNameMutex() {
  static JMutex mutex;
  return mutex;
}

}  // namespace

std::string typeNameOf(const void* object) {
  JAutoLock hold(typeNameMutex());
  static_cast<void>(object);
  return typeNameOf<void*>();
}

void writeFrameworkRecord(int line, const std::string& message) {
  // The name lock is released again before log runs.
  const std::string context = typeNameOf(static_cast<const void*>(nullptr));
  log(kActiveXLevel, message.c_str(), kFrameworkSourceFile, line, context.c_str(), nullptr);
}
