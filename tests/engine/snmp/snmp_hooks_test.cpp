#include "engine/snmp/snmp_hooks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/core/device_table.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_layer.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

TEST(SnmpHooksTest, SessionOpeningPutsEveryRequestStateBackToIdle) {
  ASSERT_TRUE(DeviceTableAllocate());
  SnmpHooksConnect();
  SwitchRequests[3] = {kSnmpErrorStatus, 12};
  DeviceTable.front().snmpRequest = {kSnmpPending, 99};
  DeviceTable.back().snmpRequest = {kSnmpAnswered, 7};
  SnmpResetRecords();
  EXPECT_EQ(SwitchRequests[3].state, kSnmpIdle);
  EXPECT_EQ(SwitchRequests[3].requestId, 0u);
  EXPECT_EQ(DeviceTable.front().snmpRequest.requestId, 0u);
  EXPECT_EQ(DeviceTable.back().snmpRequest.state, kSnmpIdle);
}

TEST(SnmpHooksTest, DeviceErrorsFollowTheSettings) {
  SnmpHooksConnect();
  EngineSettings.logSnmpSweepErrors = 0;
  EXPECT_FALSE(SnmpDeviceErrorsLogged());
  EngineSettings.logSnmpSweepErrors = 2;
  EXPECT_TRUE(SnmpDeviceErrorsLogged());
}

TEST(SnmpHooksTest, LayerLinesLandInTheRingLog) {
  testing::TempDir dir;
  testing::EngineConfig config(dir.File("install"), dir.File("project"), dir.File("log"));
  ::mkdir(dir.File("log").c_str(), 0755);
  EngineLogForgetFolder();
  SnmpHooksConnect();
  SnmpLogWrite('N', "0001", "0002", "SnmpSlotOpen", "no answer from 198.18.0.9 \x83\x65");
  const std::string bytes = testing::ReadWholeFile(dir.File("log/Holdvane.log"));
  ASSERT_GE(bytes.size(), 2 * kEngineLogLineBytes);
  EngineLogRecord line{};
  std::memcpy(&line, bytes.data() + kEngineLogLineBytes, sizeof line);
  EXPECT_EQ(line.level, 'N');
  EXPECT_EQ(std::string(line.messageNumber, 4), "0002");
  EXPECT_STREQ(line.functionName, "SnmpSlotOpen");
  EXPECT_STREQ(line.text, "no answer from 198.18.0.9 \x83\x65");
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
