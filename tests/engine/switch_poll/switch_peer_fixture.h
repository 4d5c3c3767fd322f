#pragma once
// What the hub poll's peer tests share: a switch table of hubs that answer in "public", the
// device table, a data folder for the per-hub files, the log captured, and readers of the files
// the manager reads.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/engine_files.h"
#include "engine/core/folders.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/codepage.h"
#include "platform/snmp/snmp_codec.h"
#include "tests/engine/switch_poll/switch_poll_fixture.h"
#include "tests/support/engine_config.h"
#include "tests/support/fake_snmp_agent.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

// Every request the agent double received, decoded.
inline std::vector<platform::SnmpMessage> DecodedRequests(FakeSnmpAgent& agent) {
  std::vector<platform::SnmpMessage> requests;
  for (const auto& datagram : agent.Received()) {
    platform::SnmpMessage m;
    if (platform::SnmpDecodeMessage(datagram, m)) requests.push_back(m);
  }
  return requests;
}

class SwitchPeerFixture : public ::testing::Test {
 protected:
  // The switch, device and text tables empty, the layer pointed at the agents' port.
  void Begin(uint16_t agentPort, uint32_t divisor = 1) {
    SwitchTable = {};
    SwitchRequests = {};
    SwitchPolls = {};
    SwitchTextTable = {};
    SwitchCount = 0;
    ASSERT_TRUE(DeviceTableAllocate());
    DeviceCount = 0;
    Folders.devs = platform::Utf8ToUtf16(devs_.Path());
    SnmpSetEngineHooks({Capture, nullptr});
    SnmpSetLayerSettings({agentPort, platform::SnmpVersion::kV2c, divisor});
    logged_.clear();
  }
  void TearDown() override {
    SnmpSessionClose();
    SnmpSetLayerSettings({});
    SnmpSetEngineHooks({});
    Folders.devs.clear();
    SwitchCount = 0;
  }

  // "function:function number:message number:text".
  static void Capture(char, const char* functionNumber, const char* messageNumber,
                      const char* function, std::string_view text) {
    logged_.push_back(std::string(function) + ":" + functionNumber + ":" + messageNumber + ":" +
                      std::string(text));
  }

  // A hub of the switch table that answers in "public" and collects traffic.
  static int Hub(const char* address, uint16_t number) {
    const int i = SwitchTableAdd(address, number);
    SwitchTable[static_cast<size_t>(i)].recognised = 0;
    SwitchTable[static_cast<size_t>(i)].collectTraffic = 1;
    return i;
  }
  static const SwitchEntry& Entry(int i) { return SwitchTable[static_cast<size_t>(i)]; }
  static std::string Model(int i) { return SwitchTextTable[static_cast<size_t>(i)].model; }

  std::string Devs(const char* address, const char* suffix) const {
    return ReadWholeFile(devs_.File(SwitchFileName(ntohl(NetOf(address)), suffix)));
  }
  static std::vector<ForwardingEntry> Forwarding(const std::string& file) {
    std::vector<ForwardingEntry> rows(file.size() / sizeof(ForwardingEntry));
    if (!rows.empty()) std::memcpy(rows.data(), file.data(), rows.size() * sizeof(ForwardingEntry));
    return rows;
  }
  static std::vector<TrafficPortRecord> Traffic(const std::string& file) {
    std::vector<TrafficPortRecord> rows(file.size() / sizeof(TrafficPortRecord));
    if (!rows.empty()) {
      std::memcpy(rows.data(), file.data(), rows.size() * sizeof(TrafficPortRecord));
    }
    return rows;
  }
  // The lines of a CR LF text; a last line without its CR LF is one too.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find("\r\n", at), text.size());
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    return fields;
  }

  // The bridge port each MAC of the hub's forwarding file was learnt on (0: none).
  std::map<std::string, uint16_t> PortsByMac(const char* address) const {
    std::map<std::string, uint16_t> ports;
    for (const ForwardingEntry& e : Forwarding(Devs(address, kSwitchForwardingSuffix))) {
      char mac[18];
      std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", e.mac[0], e.mac[1], e.mac[2],
                    e.mac[3], e.mac[4], e.mac[5]);
      ports[mac] = e.portCount > 0 ? e.portBridge[0] : 0;
    }
    return ports;
  }

  // The log lines whose text holds `part`.
  static std::vector<std::string> LoggedWith(const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : logged_) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  static inline std::vector<std::string> logged_;
  TempDir devs_;
  TempDir log_;
  EngineConfig config_{log_.Path(), log_.Path(), log_.Path()};
};

}  // namespace kestrin::testing
