// TransportConfig.cpp - the part operations and the parameter form.
#include "surveillance/KVService/SecurityProvider/Common/TransportConfig.h"

#include "kvapi/kvutils/jrpc/JParams.h"

// Keeps each transport's settings and its enable flag in step and writes them all out as
// parameters. A set operation replaces the whole part, and a clear puts a default-constructed one
// back. Only reset touches the port as well, returning it to -1.
void TransportConfig::reset() { *this = TransportConfig(); }

void TransportConfig::setUdp(const UdpConfig& part) {
  udp = part;
  udpEnable = true;
}

void TransportConfig::setIpm(const IpmConfig& part) {
  ipm = part;
  ipmEnable = true;
}

void TransportConfig::setAtm(const AtmConfig& part) {
  atm = part;
  atmEnable = true;
}

// For example, an MTU of 9000 goes back to 1468 and the source port to 0.
void TransportConfig::clearUdp() {
  udp = UdpConfig();
  udpEnable = false;
}

void TransportConfig::clearIpm() {
  ipm = IpmConfig();
  ipmEnable = false;
}

void TransportConfig::clearAtm() {
  atm = AtmConfig();
  atmEnable = false;
}

// Disabled parts are written too, so a reader must look at the flags: after clearUdp, "UdpEnable"
// is false while "UdpMtu" still reads 1468.
void TransportConfig::toParams(JParams& out) const {
  out.setBool("UdpEnable", udpEnable);
  out.setBool("IpmEnable", ipmEnable);
  out.setBool("AtmEnable", atmEnable);
  out.setInt64("UdpInterface", udp.getInterfaceNumber());
  out.setInt64("UdpPrecedence", udp.getPrecedence());
  out.setInt64("UdpSourcePort", udp.getSourcePort());
  out.setInt64("UdpMtu", udp.getMtu());
  out.setString("IpmGroupAddress", ipm.getGroupAddress());
  out.setInt64("IpmPort", ipm.getPort());
  out.setInt64("IpmInterface", ipm.getInterfaceNumber());
  out.setInt64("IpmPrecedence", ipm.getPrecedence());
  out.setInt64("IpmMtu", ipm.getMtu());
  out.setInt64("IpmTtl", ipm.getTtl());
  out.setInt64("AtmInterface", atm.getInterfaceNumber());
  out.setBool("AtmMulticastEnabled", atm.getMulticastEnabled());
  out.setInt64("AtmMtu", atm.getMtu());
  out.setInt64("AtmPcrScrRatio", atm.getPcrScrRatio());
  out.setInt64("AtmBandwidthMargin", atm.getBandwidthMargin());
  out.setString("AtmQosClass", AtmConfig::qosClassName(atm.getQosClass()));
}
