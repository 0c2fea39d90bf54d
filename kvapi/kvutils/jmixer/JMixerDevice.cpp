// JMixerDevice.cpp - the mixer calls of one device, checked and turned into JMixerError.
#include "kvapi/kvutils/jmixer/JMixerDevice.h"

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/jmixer/JMixerError.h"
#include "kvapi/kvutils/jmixer/MixerDefines.h"

namespace {

// Owns one mixer handle and turns failed mixer calls into thrown errors that carry the result code
// and the call's name. Opening stores the handle and the capabilities, whose destination count
// drives the enumeration of lines. Line queries all pass through lineInfo: a finder fills in the
// key fields its query needs and gets the completed structure back. Sources are found by listing
// those of a destination and comparing, so a destination has to be looked up first.
HMIXEROBJ asObject(HMIXER handle) { return reinterpret_cast<HMIXEROBJ>(handle); }

// The mixer calls use cbStruct to tell the structure's size, so it must be set before a query.
MIXERLINEA emptyLine() {
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  return line;
}

}  // namespace

JMixerDevice::JMixerDevice() : handle(nullptr), caps{} {}

JMixerDevice::~JMixerDevice() { close(); }

void JMixerDevice::open(UINT id) {
  close();
  // Opened into a local first, so a failed mixerOpen leaves the object closed.
  HMIXER opened = nullptr;
  if (const MMRESULT r = mixerOpen(&opened, id, 0, 0, MIXER_OBJECTF_HMIXER))
    throw new JMixerError(r, "mixerOpen", __FILE__, __LINE__);
  // Stored before the capabilities are read, so that close() in the handler below can release it.
  handle = opened;
  try {
    if (const MMRESULT r = mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(handle), &caps, sizeof(caps)))
      throw new JMixerError(r, "mixerGetDevCaps", __FILE__, __LINE__);
  } catch (JMixerError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    close();
    // Throws the same error object again, after the handle has been released.
    throw;
  }
}

// Can be called repeatedly, as only a non-null handle is closed. The destructor and open both rely
// on that.
void JMixerDevice::close() {
  if (handle != nullptr) mixerClose(handle);
  handle = nullptr;
  caps = MIXERCAPSA{};
}

void JMixerDevice::requireOpen(const char* operation) const {
  if (handle == nullptr) throw new JMixerError("mixer not open", operation, __FILE__, __LINE__);
}

const MIXERCAPSA& JMixerDevice::getDevCaps() const {
  requireOpen("getDevCaps");
  return caps;
}

// Takes the line by value, so the caller's structure stays as it was. `operation` appears only in
// the error for a closed device; a failed query is reported as mixerGetLineInfo.
MIXERLINEA JMixerDevice::lineInfo(MIXERLINEA line, DWORD query, const char* operation) const {
  requireOpen(operation);
  line.cbStruct = sizeof(line);
  if (const MMRESULT r = mixerGetLineInfoA(asObject(handle), &line, query))
    throw new JMixerError(r, "mixerGetLineInfo", __FILE__, __LINE__);
  return line;
}

std::vector<MIXERLINEA> JMixerDevice::enumDestinationLines() const {
  requireOpen("enumDestinationLines");
  std::vector<MIXERLINEA> lines;
  // Destinations are numbered from 0 to cDestinations - 1. One failed query throws, so no partial
  // list is returned.
  for (DWORD d = 0; d < caps.cDestinations; ++d) {
    MIXERLINEA line = emptyLine();
    line.dwDestination = d;
    lines.push_back(lineInfo(line, MIXER_GETLINEINFOF_DESTINATION, "enumDestinationLines"));
  }
  return lines;
}

std::vector<MIXERLINEA> JMixerDevice::enumSourceLines(const MIXERLINEA& destination) const {
  // Checked here as well as in lineInfo, because a destination with 0 connections never enters the
  // loop and a closed device would go unnoticed.
  requireOpen("enumSourceLines");
  std::vector<MIXERLINEA> lines;
  for (DWORD s = 0; s < destination.cConnections; ++s) lines.push_back(getSourceLineInfo(destination, s));
  return lines;
}

// A source is addressed by two indexes, its destination's and its own among the connections, not
// by line identifier.
MIXERLINEA JMixerDevice::getSourceLineInfo(const MIXERLINEA& destination, DWORD source) const {
  MIXERLINEA line = emptyLine();
  line.dwDestination = destination.dwDestination;
  line.dwSource = source;
  return lineInfo(line, MIXER_GETLINEINFOF_SOURCE, "getSourceLineInfo");
}

MIXERLINEA JMixerDevice::findLineByID(DWORD lineId) const {
  MIXERLINEA line = emptyLine();
  line.dwLineID = lineId;
  return lineInfo(line, MIXER_GETLINEINFOF_LINEID, "findLineByID");
}

MIXERLINEA JMixerDevice::findLineByType(DWORD lineType) const {
  requireOpen("findLineByType");
  MIXERLINEA line = emptyLine();
  // The query compares system component types, so the line type has to be translated first.
  line.dwComponentType = lineTypeToOSDefine(lineType);
  return lineInfo(line, MIXER_GETLINEINFOF_COMPONENTTYPE, "findLineByType");
}

MIXERLINEA JMixerDevice::findSourceLineByID(const MIXERLINEA& destination, DWORD sourceId) const {
  for (const MIXERLINEA& source : enumSourceLines(destination))
    if (source.dwLineID == sourceId) return source;
  throw new JMixerError("source line not found", "findSourceLineByID", __FILE__, __LINE__);
}

// When several sources have the same type, the first in connection order is returned.
MIXERLINEA JMixerDevice::findSourceLineByType(const MIXERLINEA& destination, DWORD sourceType) const {
  requireOpen("findSourceLineByType");
  const DWORD componentType = lineTypeToOSDefine(sourceType);
  for (const MIXERLINEA& source : enumSourceLines(destination))
    if (source.dwComponentType == componentType) return source;
  throw new JMixerError("source line not found", "findSourceLineByType", __FILE__, __LINE__);
}

std::vector<MIXERCONTROLA> JMixerDevice::enumLineControls(const MIXERLINEA& line) const {
  requireOpen("enumLineControls");
  std::vector<MIXERCONTROLA> controls(line.cControls);
  // A line without controls returns here, before a request with no buffer to fill is made.
  if (controls.empty()) return controls;
  MIXERLINECONTROLSA request{};
  request.cbStruct = sizeof(request);
  request.dwLineID = line.dwLineID;
  // Must equal the size of the buffer, since the call fills one element for each control of the
  // line.
  request.cControls = line.cControls;
  request.cbmxctrl = sizeof(MIXERCONTROLA);
  request.pamxctrl = controls.data();
  if (const MMRESULT r = mixerGetLineControlsA(asObject(handle), &request, MIXER_GETLINECONTROLSF_ALL))
    throw new JMixerError(r, "mixerGetLineControls", __FILE__, __LINE__);
  return controls;
}

MIXERCONTROLA JMixerDevice::findControlByType(DWORD lineId, DWORD controlType) const {
  requireOpen("findControlByType");
  MIXERCONTROLA control{};
  control.cbStruct = sizeof(control);
  MIXERLINECONTROLSA request{};
  request.cbStruct = sizeof(request);
  request.dwLineID = lineId;
  request.dwControlType = controlTypeToOSDefine(controlType);
  request.cControls = 1;
  request.cbmxctrl = sizeof(MIXERCONTROLA);
  request.pamxctrl = &control;
  // This query returns a single control, hence the count of 1 and the lone structure as buffer. A
  // line lacking that kind makes the call fail, and the resulting error is what marks a control
  // object's binding as invalid.
  if (const MMRESULT r = mixerGetLineControlsA(asObject(handle), &request, MIXER_GETLINECONTROLSF_ONEBYTYPE))
    throw new JMixerError(r, "mixerGetLineControls", __FILE__, __LINE__);
  return control;
}

// The caller sets cbDetails and paDetails to suit `kind`: unsigned words for values, list texts
// for item names. Results are written through paDetails.
void JMixerDevice::getControlDetails(MIXERCONTROLDETAILS& request, int kind) const {
  requireOpen("getControlDetails");
  if (const MMRESULT r = mixerGetControlDetailsA(asObject(handle), &request, detailsFlagToOSDefine(kind)))
    throw new JMixerError(r, "mixerGetControlDetails", __FILE__, __LINE__);
}

void JMixerDevice::setControlDetails(MIXERCONTROLDETAILS& request) const {
  requireOpen("setControlDetails");
  if (const MMRESULT r = mixerSetControlDetails(asObject(handle), &request, MIXER_SETCONTROLDETAILSF_VALUE))
    throw new JMixerError(r, "mixerSetControlDetails", __FILE__, __LINE__);
}
