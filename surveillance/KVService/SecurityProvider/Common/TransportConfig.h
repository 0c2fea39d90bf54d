// TransportConfig.h - which data transports a provider may use and how it sets their sockets up.
//
// Three parts (UDP unicast, IP multicast, ATM), each with its own enable flag: setting a part
// enables it, clearing it restores the part's defaults and disables it. `port` is the TCP port of
// the serving RPC service that owns the configuration; the part operations leave it alone. The
// parameter form reports every part, enabled or not.
//
// Thread safety: a plain value; the provider keeps a copy of its own.
#pragma once

#include <cstdint>

#include "surveillance/KVService/SecurityProvider/Common/AtmConfig.h"
#include "surveillance/KVService/SecurityProvider/Common/IpmConfig.h"
#include "surveillance/KVService/SecurityProvider/Common/UdpConfig.h"

class JParams;

class TransportConfig {
 public:
  // Every field at its default: port -1, the parts' defaults, every transport disabled.
  void reset();

  // Copy the part and enable its transport.
  void setUdp(const UdpConfig& part);
  void setIpm(const IpmConfig& part);
  void setAtm(const AtmConfig& part);
  // Restore the part's defaults and disable its transport.
  void clearUdp();
  void clearIpm();
  void clearAtm();

  int32_t getPort() const { return port; }
  void setPort(int32_t value) { port = value; }
  const UdpConfig& getUdp() const { return udp; }
  const IpmConfig& getIpm() const { return ipm; }
  const AtmConfig& getAtm() const { return atm; }
  bool getUdpEnable() const { return udpEnable; }
  bool getIpmEnable() const { return ipmEnable; }
  bool getAtmEnable() const { return atmEnable; }

  // Writes the enable flags as booleans, the numbers as 64-bit integers (sign-extended), the
  // group address as text and the QoS class as its name, under the keys "UdpEnable" ...
  // "AtmQosClass"; `port` is not written.
  void toParams(JParams& out) const;

 private:
  int32_t port = -1;
  UdpConfig udp;
  IpmConfig ipm;
  AtmConfig atm;
  bool udpEnable = false;
  bool ipmEnable = false;
  bool atmEnable = false;
};
