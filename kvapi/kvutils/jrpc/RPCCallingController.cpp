// RPCCallingController.cpp - the two log lines of a failed call.
#include "kvapi/kvutils/jrpc/RPCCallingController.h"

#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "kvapi/kvutils/core/TypeName.h"

// Turns a caught error into the result -2. The error is described into a local buffer before
// logCatch, which takes the error over, so the second log line uses only the copied text.
int32_t RPCCallingController::callFailed(const char* function, JError* error) {
  char text[1024] = "";
  describeError(error, text, sizeof text);
  logCatch(error, __FILE__, __LINE__);
  std::string line;
  formatString(line, "JRPC call %s on server %s:%d failed:%s!\n", function, getHost().c_str(), getPort(), text);
  log(11, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
  return -2;
}
