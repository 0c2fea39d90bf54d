// AudioOutputGroupLocalAAM.cpp - the group's local audio access manager and its settings.
#include "controls/AudioOutputManagerCtrl/Internal/AudioOutputControllerGroup.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "surveillance/KVService/KVAAMChannelManager.h"

// Holds at most one local audio access manager and the settings it is built from. openLocalAAM
// writes the live source, id and port into the shared config and builds the manager from it. The
// transport setters each fill or clear one part of that config and give -1 while a manager exists,
// so they have to come before openLocalAAM or after closeLocalAAM. The stream members switch the
// source of the open manager and leave the config alone.
int32_t AudioOutputControllerGroup::localAAMBoard() { return manager ? manager->getBoard() : -1; }

int32_t AudioOutputControllerGroup::localAAMPort() { return manager ? manager->getPort() : -1; }

void AudioOutputControllerGroup::closeLocalAAM() { manager.reset(); }

int32_t AudioOutputControllerGroup::openLocalAAM(int32_t rpcPort, const char* connector, int32_t board,
                                                 int32_t targetRate, const char* id) {
  const int32_t index = connectorIndex(connector);
  if (index < 0 || rpcPort < 1 || rpcPort > 65535) return -1;
  // The old manager is gone before the new one is built, so the two never exist together; if
  // construction then throws, none is open and the board and port queries give -1.
  manager.reset();
  MikeDesc live;
  live.setType(MikeDesc::kLocal);
  live.setBoard(board);
  live.setConnector(index);
  live.setBitRate(targetRate);
  config.id = id == nullptr ? "" : id;
  config.port = rpcPort;
  config.desc.assign(live);
  try {
    manager = std::make_unique<KVAAMChannelManager>(config, nullptr, "");
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
  return 0;
}

int32_t AudioOutputControllerGroup::setLocalAAMUdpConfig(bool available, int32_t interfaceNumber, int32_t precedence,
                                                         int32_t sourcePort, int32_t mtu) {
  if (manager) return -1;
  if (!available) {
    config.transport.clearUdp();
    return 0;
  }
  // A fresh part replaces the whole earlier UDP part, so nothing set by an earlier call carries
  // over.
  UdpConfig part;
  part.setInterfaceNumber(interfaceNumber);
  part.setPrecedence(precedence);
  part.setSourcePort(sourcePort);
  part.setMtu(mtu);
  config.transport.setUdp(part);
  return 0;
}

int32_t AudioOutputControllerGroup::setLocalAAMAtmConfig(bool available, bool multicast, const char* qos,
                                                         int32_t interfaceNumber, int32_t chunk) {
  if (manager) return -1;
  if (!available) {
    config.transport.clearAtm();
    return 0;
  }
  // The name is checked before the config is touched: with an unknown one the earlier ATM part
  // stays. With available false the name is not looked at.
  const int32_t qosClass = AtmConfig::qosClassFromName(qos);
  if (qosClass < 0) return -2;
  AtmConfig part;
  part.setMulticastEnabled(multicast);
  part.setQosClass(qosClass);
  part.setInterfaceNumber(interfaceNumber);
  part.setMtu(chunk);
  config.transport.setAtm(part);
  return 0;
}

int32_t AudioOutputControllerGroup::setLocalAAMIpmConfig(bool available, int32_t interfaceNumber, int32_t precedence,
                                                         const char* address, int32_t ipmPort, int32_t ttl,
                                                         int32_t mtu) {
  if (manager) return -1;
  if (!available) {
    config.transport.clearIpm();
    return 0;
  }
  IpmConfig part;
  part.setInterfaceNumber(interfaceNumber);
  part.setPrecedence(precedence);
  part.setGroupAddress(address == nullptr ? "" : address);
  part.setPort(ipmPort);
  part.setTtl(ttl);
  part.setMtu(mtu);
  config.transport.setIpm(part);
  return 0;
}

int32_t AudioOutputControllerGroup::streamFiles(const char* files, bool looping) {
  if (!manager) return -1;
  MikeDesc desc;
  desc.setType(MikeDesc::kFile);
  desc.setFileName(files == nullptr ? "" : files);
  desc.setLooping(looping);
  // -1 above means that no manager is open, -2 that the open one refused the files.
  return manager->setSource(desc) ? 0 : -2;
}

int32_t AudioOutputControllerGroup::streamMic() {
  if (!manager) return -1;
  manager->restoreLiveSource();
  return 0;
}
