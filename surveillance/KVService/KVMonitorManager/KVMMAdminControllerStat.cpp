// KVMMAdminControllerStat.cpp - getStat: the current cycle as the scheduler reports it, with
// the main source of every item described for the client.
#include <string>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/ProtocolName.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/sysinfo/ModelType.h"
#include "surveillance/KVService/KVMonitorManager/KVMMAdminController.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedCam.h"

namespace {

// Answers a status request with the monitor's current cycle. getStat asks the scheduler for the
// cycle through the channel manager and writes the cycle's own values. It then passes the main
// source of each item to describeSource, which adds the keys that suit the source's type and
// leaves board inputs to describeBoardSource. The helpers share no state: they all write into the
// one answer, and the item index at the end of a key keeps the items apart.
constexpr const char* kUnknown = "unknown";

// The connector that board input code `input` names on board kind `kind` and product `model`.
const char* connectorName(int32_t kind, int32_t model, uint32_t input) {
  // The same code means different connectors on different boards: 0 is "svideo" on kind 1,
  // "compositec" on kind 2 and "compositea" on kind 4 with model 2. A pair without an entry, such
  // as kind 2 with input 2, falls through to kUnknown.
  if (kind == 1) {
    if (input == 0) return "svideo";
    if (input == 1) return "composite";
  } else if (kind == 2 || kind == 3) {
    if (input == 0) return "compositec";
    if (input == 1) return "compositeb";
    if (input == 3) return "compositea";
  } else if (kind == 4 && (model == 1 || model == 7 || model == 8)) {
    if (input == 0) return "composite";
    if (input == 3) return "svideo";
  } else if (kind == 4 && (model == 2 || model == 3)) {
    if (input == 0) return "compositea";
    if (input == 1) return "compositeb";
    if (input == 2) return "compositec";
  }
  return kUnknown;
}

void describeBoardSource(const SharedCam::CameraDesc& desc, const std::string& i, JParams& answer) {
  const int32_t kind = KorvaneChannel::detectBoardKind();
  // The model matters for kind 4 alone; the 0 given to other kinds matches none of the model
  // tests.
  const int32_t model = kind == 4 ? getModelType() : 0;
  const char* driver = KorvaneChannel::getBoardName();
  if (driver == nullptr || driver[0] == '\0') driver = kUnknown;
  // Set after the fallback above, so these two models report this name whatever getBoardName
  // returned.
  if (kind == 4 && (model == 2 || model == 3)) driver = "halyard-b";
  // Parameter 0 holds the input code and is read only when the description has parameters.
  const char* connector = desc.paramCount() != 0 ? connectorName(kind, model, desc.param(0, nullptr)) : kUnknown;
  answer.setString("driver" + i, driver);
  answer.setInt64("board" + i, desc.board());
  answer.setString("connector" + i, connector);
}

void describeSource(const SharedCam::CameraDesc& desc, const std::string& i, JParams& answer) {
  answer.setString("type" + i, SharedCam::typeName(desc.type(), true));
  switch (desc.type()) {
    case SharedCam::kLocal: describeBoardSource(desc, i, answer); break;
    case SharedCam::kNetwork:
      answer.setString("host" + i, desc.host());
      answer.setString("proto" + i, protocolName(desc.proto(), true));
      answer.setInt64("port" + i, desc.port());
      break;
    case SharedCam::kFile: answer.setString("filename" + i, desc.fileName()); break;
    // Other types are answered with their "type" key alone.
    default: break;
  }
}

}  // namespace

void KVMMAdminController::getStat(const JParams&, JParams& answer) {
  KVMMCycle status(KVMMCycle::noCycle());
  const bool answered = monitor->getStatus(status, new SchedulerMessage(), KVMMChannelManager::kStatusTimeoutMs);
  // A time-out and a cycle without items look the same to the client: "cycle" is "none" and no
  // other key is set.
  if (!answered || status.itemCount() == 0) {
    answer.setString("cycle", "none");
    return;
  }
  try {
    answer.setString("cycle", status.getName());
    answer.setBool("default", status.getIsDefault());
    answer.setInt64("sources", static_cast<int64_t>(status.itemCount()));
    answer.setInt64("current", status.currentIndex());
    for (size_t i = 0; i < status.itemCount(); ++i)
      describeSource(status.item(i).main.description(), std::to_string(i), answer);
  } catch (JError* error) {
    // The error ends here, and keys set before it stay in the answer, which may then describe
    // fewer items than "sources" says.
    logCatch(error, __FILE__, __LINE__);
  }
}
