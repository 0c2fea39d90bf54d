// JRPCRemoteError.cpp - reading and appending the _err_<n>_* values of an answer.
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"

namespace {

// Turns the numbered _err_ values of an answer into description objects and appends new ones. The
// constructor scans from 0 upward and stores one description per complete entry. readId ends that
// scan and also finds the free number in addError, so both stop at the first gap. The JParams is
// the shared store: addError writes there and to the list alike.
std::string entryName(int n, const char* field) { return "_err_" + std::to_string(n) + "_" + field; }

}  // namespace

JRPCRemoteErrorDescription::JRPCRemoteErrorDescription(int32_t id, std::string name, std::string message)
    : JError(nullptr, 0), id(id), name(std::move(name)), message(std::move(message)) {}

void JRPCRemoteErrorDescription::describe(char* buffer, int size) const {
  if (size <= 0) return;
  const std::string text = toString();
  // One byte stays free for the terminator: with size 4, "id(7), ..." is cut to "id(".
  const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

int32_t JRPCRemoteErrorDescription::getId() const { return id; }

std::string JRPCRemoteErrorDescription::getName() const { return name; }

std::string JRPCRemoteErrorDescription::getMessage() const { return message; }

std::string JRPCRemoteErrorDescription::toString() const {
  return "id(" + std::to_string(id) + "), name(" + name + "), message(" + message + ")\n";
}

JRPCRemoteError::JRPCRemoteError(JParams* params) : params(params) {
  if (!params) {
    logf(11, "JRPCRemoteError: JParams pointer is NULL!!!\n");
    return;
  }
  buildErrorList();
}

JRPCRemoteError::~JRPCRemoteError() = default;

bool JRPCRemoteError::readId(int n, int32_t& id) const {
  try {
    params->getInt32(entryName(n, "id"), id, true);
    return true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return false;
  }
}

void JRPCRemoteError::buildErrorList() {
  int32_t id = 0;
  // A scan that meets no bad entry still ends in a failed readId, so one logged error per list is
  // normal.
  for (int n = 0; readId(n, id); ++n) {
    std::string name, message;
    try {
      params->getStdString(entryName(n, "name"), name, true);
      params->getStdString(entryName(n, "msg"), message, true);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      logf(11, "buildErrorList(): Exception caught while parsing _err_%d_name/msg\n", n);
      return;
    }
    // Reached only with id, name and message all read, so no half-filled entry gets into the list.
    descriptions.push_back(std::make_unique<JRPCRemoteErrorDescription>(id, std::move(name), std::move(message)));
    logf(4, "buildErrorList(): Successfully parsed _err_%d\n", n);
  }
}

// Neither name nor message may be null, because std::string objects are built from both.
void JRPCRemoteError::addError(int32_t id, const char* name, const char* message) {
  descriptions.push_back(std::make_unique<JRPCRemoteErrorDescription>(id, name, message));
  if (!params) return;
  int n = 0;
  // The free number is probed in the JParams, not taken from the list's size: an entry with an id
  // but no name counts here yet has no description. With ids 0 and 1 present, n ends at 2.
  for (int32_t probe = 0; readId(n, probe);) ++n;
  logf(3, "addError: Adding remote error id(%d),name(%s),message(%s)\n", id, name, message);
  params->setInt64(entryName(n, "id"), id);
  params->setString(entryName(n, "name"), name);
  params->setString(entryName(n, "msg"), message);
}

const JRPCRemoteErrorDescription* JRPCRemoteError::getDescription(size_t index) const {
  return index < descriptions.size() ? descriptions[index].get() : nullptr;
}
