// AudioOutputGroupExtract.cpp - reading one named value out of a parameter text.
#include <cstring>

#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputControllerGroup.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"

// Each extract call parses its parameter text afresh into a JParams, looks up one name in it and
// gives 0 when the typed getter answers true, -1 otherwise. The four public members differ only in
// the getter they hand to the shared template as a lambda. None of them touches the group's
// controllers or settings.
template <class Read>
int32_t AudioOutputControllerGroup::extract(const char* parameters, Read read) {
  try {
    JParams params;
    params.parse(parameters == nullptr ? "" : parameters);
    return read(params) ? 0 : -1;
  } catch (JError* error) {
    // A JError thrown by the parser or by the getter ends here as a log entry and -1.
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t AudioOutputControllerGroup::extractBoolean(const char* name, const char* parameters, bool& value) {
  return extract(parameters, [&](const JParams& p) { return p.getBool(name == nullptr ? "" : name, value, false); });
}

int32_t AudioOutputControllerGroup::extractInteger(const char* name, const char* parameters, int32_t& value) {
  return extract(parameters, [&](const JParams& p) { return p.getInt32(name == nullptr ? "" : name, value, false); });
}

int32_t AudioOutputControllerGroup::extractNumber(const char* name, const char* parameters, double& value) {
  return extract(parameters, [&](const JParams& p) { return p.getDouble(name == nullptr ? "" : name, value, false); });
}

int32_t AudioOutputControllerGroup::extractString(const char* name, const char* parameters, char*& value) {
  return extract(parameters, [&](const JParams& p) { return p.getString(name == nullptr ? "" : name, value, false); });
}
