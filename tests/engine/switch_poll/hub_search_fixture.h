#pragma once
// A search of one hub, the small hub of an agent double (at 127.0.0.1 unless a test names another
// address), as the search takes its steps but for the probes, and every file it writes for the
// hub: what the tests of a poll that did not finish compare byte for byte.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "common/engine_files.h"
#include "common/stored_data.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/search/search_steps.h"
#include "engine/search/switch_history.h"
#include "engine/store/switch_link_names.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/codepage.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/engine/switch_poll/small_hub_fixture.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

inline constexpr char kAgent[] = "127.0.0.1";

// Whether the request asks for an object under `column`.
inline bool Under(const platform::SnmpMessage& request, std::string_view column) {
  platform::SnmpOid c;
  platform::SnmpOidFromText(column, c);
  return !request.pdu.varbinds.empty() &&
         platform::SnmpOidStartsWith(request.pdu.varbinds[0].name, c);
}

class HubSearchFixture : public SmallHubFixture {
 protected:
  // A hub of the agent with the time-out and retries a search gives it, recognised as the sweep
  // would leave it.
  int PolledHub(uint16_t number, const char* address = kAgent) {
    const int i = Hub(address, number);
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    hub.recognised = 1;
    hub.snmpTimeout = 200;
    hub.snmpRetries = 1;
    return i;
  }

  // A search's steps for its hub, as the search takes them but for the probes: the search's
  // fields cleared, the hub recognised by its sweep, the poll, the linked devices' names (one
  // device, as the stored list gives it, with a name of this search) and the hub's state, counter
  // and history files. Every time lies in January 2000.
  void SearchOfTheHub(uint32_t startTime) {
    SearchHubsReset();
    SwitchTable[0].recognised = 1;
    DeviceCount = 0;
    ASSERT_EQ(SwitchPollScan(startTime, 0), 0);
    DeviceEntry* named = nullptr;
    for (int d = 0; d < DeviceCount; ++d) {
      if (DeviceTable[size_t(d)].mac[5] == 0x01) named = &DeviceTable[size_t(d)];
    }
    if (named == nullptr) {
      named = &DeviceEntryCreate(DeviceCount++, startTime);
      const uint8_t mac[6] = {0x00, 0x1b, 0x21, 0x00, 0x00, 0x01};
      std::memcpy(named->mac, mac, sizeof mac);
    }
    std::snprintf(named->dnsName, sizeof named->dnsName, "h1-%u.kw.lab", startTime);
    SwitchLinkNamesFill();
    SwitchHistoryStore(0, startTime, 1, platform::Utf8ToUtf16(log_.Path()));
  }

  // Every file a search writes for the hub: the poll's, the state and counter files and the
  // month's interface and traffic histories.
  std::map<std::string, std::string> SearchFiles(const char* address = kAgent) {
    const uint32_t key = ntohl(NetOf(address));
    std::map<std::string, std::string> files;
    for (const char* suffix :
         {kSwitchTrafficSuffix, kSwitchInterfaceSuffix, kSwitchForwardingSuffix, kSwitchLinkSuffix,
          kSwitchLayoutSuffix, kSwitchOctetsSuffix}) {
      files[suffix] = Devs(address, suffix);
    }
    files["state"] = ReadWholeFile(abcd_.File(SwitchHistoryFileName(1)));
    files["interface history"] =
        ReadWholeFile(log_.File(SwitchMonthFileName(key, kSwitchInterfaceSuffix, 1)));
    files["traffic history"] = ReadWholeFile(log_.File(SwitchTrafficHistoryName(key, 1)));
    return files;
  }

  static std::string Le64(uint64_t v) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return bytes;
  }

  void SetUp() override {
    SmallHubFixture::SetUp();
    Folders.abcd = platform::Utf8ToUtf16(abcd_.Path());
  }
  void TearDown() override {
    Folders.abcd.clear();
    SmallHubFixture::TearDown();
  }

  TempDir abcd_;
};

}  // namespace kestrin::testing
