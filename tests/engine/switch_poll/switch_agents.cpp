#include "tests/engine/switch_poll/switch_agents.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/switch_poll/switch_oids.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {

std::string MacHex(const std::string& mac) {
  std::string hex;
  for (char c : mac) {
    if (c != ':') hex += c;
  }
  return hex;
}

std::string MacArcs(const std::string& mac) {
  std::string arcs;
  std::istringstream in(mac);
  std::string part;
  while (std::getline(in, part, ':')) arcs += "." + std::to_string(std::stoi(part, nullptr, 16));
  return arcs;
}

void LoadSnmprec(FakeSnmpAgent& agent, const std::string& text) {
  using platform::SnmpSyntax;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    const std::string oidText = line.substr(0, a), tag = line.substr(a + 1, b - a - 1);
    const std::string value = line.substr(b + 1);
    if (tag == "2") {
      agent.SetObject(oidText, platform::SnmpIntegerValue(std::stoi(value)));
    } else if (tag == "4") {
      agent.SetObject(oidText, platform::SnmpBytesValue(SnmpSyntax::kOctetString, value));
    } else if (tag == "4x") {
      std::string bytes;
      for (size_t i = 0; i + 1 < value.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
      }
      agent.SetObject(oidText, platform::SnmpBytesValue(SnmpSyntax::kOctetString, bytes));
    } else {
      // The other tags are the BER tags of numbers, in decimal: 65 Counter32, 70 Counter64, ...
      agent.SetObject(oidText, platform::SnmpNumberValue(static_cast<SnmpSyntax>(std::stoi(tag)),
                                                         std::stoull(value)));
    }
  }
}

std::string SortedSnmprec(const std::vector<std::string>& lines) {
  std::vector<std::pair<platform::SnmpOid, std::string>> keyed;
  for (const std::string& line : lines) {
    platform::SnmpOid oid;
    platform::SnmpOidFromText(line.substr(0, line.find('|')), oid);
    keyed.emplace_back(oid, line);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [oid, line] : keyed) text += line + "\n";
  return text;
}

std::string HubSnmprec(const SimHub& hub) {
  std::vector<std::string> lines;
  auto add = [&](const std::string& oidText, const std::string& tag, const std::string& value) {
    if (std::find(hub.missing.begin(), hub.missing.end(), oidText) != hub.missing.end()) return;
    for (const std::string& column : hub.missingColumns) {
      if (oidText == column || oidText.rfind(column + ".", 0) == 0) return;
    }
    lines.push_back(oidText + "|" + tag + "|" + value);
  };
  auto column = [](const char* column, uint64_t index) {
    return std::string(column) + "." + std::to_string(index);
  };
  add(oid::kSysDescr, "4", hub.sysDescr);
  add(oid::kIfNumber, "2", std::to_string(hub.ports.size()));
  for (const SimPort& p : hub.ports) {
    char mac[16];
    std::snprintf(mac, sizeof mac, "02005e%06x", p.ifIndex & 0xFFFFFF);
    add(column(oid::kIfIndex, p.ifIndex), "2", std::to_string(p.ifIndex));
    add(column(oid::kIfDescr, p.ifIndex), "4", "port " + std::to_string(p.ifIndex));
    add(column(oid::kIfType, p.ifIndex), "2", std::to_string(p.ifType));
    add(column(oid::kIfMtu, p.ifIndex), "2", "1500");
    add(column(oid::kIfSpeed, p.ifIndex), "66", "1000000000");
    add(column(oid::kIfPhysAddress, p.ifIndex), "4x", mac);
    add(column(oid::kIfAdminStatus, p.ifIndex), "2", "1");
    add(column(oid::kIfOperStatus, p.ifIndex), "2", "1");
    const char* counters[] = {oid::kIfInUcastPkts,     oid::kIfInNUcastPkts, oid::kIfInDiscards,
                              oid::kIfInUnknownProtos, oid::kIfOutUcastPkts, oid::kIfOutNUcastPkts,
                              oid::kIfOutDiscards,     oid::kIfOutErrors};
    for (const char* c : counters) add(column(c, p.ifIndex), "65", "0");
    add(column(oid::kIfInErrors, p.ifIndex), "65", std::to_string(p.inErrors));
    add(column(oid::kIfInOctets, p.ifIndex), "65", std::to_string(p.inOctets & 0xFFFFFFFF));
    add(column(oid::kIfOutOctets, p.ifIndex), "65", std::to_string(p.outOctets & 0xFFFFFFFF));
    if (!p.name.empty()) add(column(oid::kIfName, p.ifIndex), "4", p.name);
    if (hub.highCapacity) {
      add(column(oid::kIfHCInOctets, p.ifIndex), "70", std::to_string(p.inOctets));
      add(column(oid::kIfHCOutOctets, p.ifIndex), "70", std::to_string(p.outOctets));
    }
    if (p.bridgePort != 0) {
      add(column(oid::kBasePort, p.bridgePort), "2", std::to_string(p.bridgePort));
      add(column(oid::kBasePortIfIndex, p.bridgePort), "2", std::to_string(p.ifIndex));
    }
  }
  if (!hub.bridgeMac.empty())
    add(std::string(oid::kBridgeAddress) + ".0", "4x", MacHex(hub.bridgeMac));
  for (const SimHost& h : hub.hosts) {
    if (h.bridgePort != 0) {
      add(oid::kFdbAddress + MacArcs(h.mac), "4x", MacHex(h.mac));
      if (hub.fdbPortDelay.empty()) {
        add(oid::kFdbPort + MacArcs(h.mac), "2", std::to_string(h.bridgePort));
      } else {
        add(oid::kFdbPort + MacArcs(h.mac), "2:delay",
            "value=" + std::to_string(h.bridgePort) + "," + hub.fdbPortDelay);
      }
    }
    if (!h.address.empty()) {
      add(std::string(oid::kIpNetToMediaPhysAddress) + "." + std::to_string(h.arpIfIndex) + "." +
              h.address,
          "4x", MacHex(h.mac));
    }
  }
  for (const SimQRow& q : hub.qRows) {
    add(std::string(oid::kQBridgeFdbPort) + "." + std::to_string(q.fdbId) + MacArcs(q.mac), "2",
        std::to_string(q.bridgePort));
  }
  for (const std::string& line : hub.extra) lines.push_back(line);
  return SortedSnmprec(lines);
}

}  // namespace kestrin::testing
