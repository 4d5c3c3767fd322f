#include "engine/snmp/snmp_hooks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "common/record_file.h"
#include "engine/core/device_table.h"
#include "engine/core/log.h"
#include "engine/core/switch_table.h"
#include "engine/device_poll/host_resource_sample.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/unique_fd.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/engine_config.h"
#include "tests/support/fake_snmp_agent.h"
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

// A writer that waits for the busy log sleeps between its tries until the test frees the log, so
// that a callback that waited would hold the reactor thread for as long as the log is busy.
std::mutex logFreeLock;
std::condition_variable logFreed;
bool logFree = false;

void SleepUntilLogFree(uint32_t) {
  std::unique_lock lock(logFreeLock);
  logFreed.wait(lock, [] { return logFree; });
}

void LogFreeSet(bool free) {
  {
    std::lock_guard lock(logFreeLock);
    logFree = free;
  }
  logFreed.notify_all();
}

TEST(SnmpHooksTest, ACallbackNeverWaitsForABusyLog) {
  constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
  testing::TempDir dir;
  testing::EngineConfig config(dir.File("install"), dir.File("project"), dir.File("log"));
  ::mkdir(dir.File("log").c_str(), 0755);
  const std::string logPath = dir.File("log/Holdvane.log");
  EngineLogForgetFolder();
  SnmpHooksConnect();
  EngineLogWrite(kLogStatus, u"0001", u" written before the log was busy", u"0001", u"Test");

  // Another writer holds the log file for the whole exchange.
  platform::UniqueFd holder(::open(logPath.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(holder.Valid());
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  LogFreeSet(false);
  SetFileRetrySleep(&SleepUntilLogFree);

  // The agent leaves the shared session's requests (ids from 1001) unanswered and answers the
  // slot's (ids from 7001).
  testing::FakeSnmpAgent agent;
  agent.SetObject(kSysDescr, platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, "hub"));
  agent.SetResponder(
      [](testing::FakeSnmpAgent& a, const platform::SnmpMessage& request, const sockaddr_in& from) {
        if (request.pdu.requestId > 3 * 2000 + 1000) a.Reply(a.Answer(request), from);
      });
  SnmpSetLayerSettings({agent.Port(), platform::SnmpVersion::kV2c, 10});

  testing::PolledRecord hub;
  testing::PolledRecord device;
  {
    std::lock_guard lock(testing::polledMutex);
    testing::polledRecords = {&hub, &device};
  }
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  SnmpSharedSession.responseHandler = testing::TestDispatch;
  SnmpSharedSession.lastRequestId = 1000;
  ASSERT_EQ(SnmpDeviceRequest(hub.Target(), "public", kSysDescr, kSnmpPduGet), kSnmpSent);
  // The time-out's callback logs and still wakes the waiter.
  EXPECT_EQ(SnmpWaitAnswer(), kSnmpWaitSignalled);
  EXPECT_EQ(hub.request.state, kSnmpTransportError);

  // Another session's answer is delivered by the same reactor thread meanwhile.
  ASSERT_EQ(SnmpSlotOpen(3, device.request, SnmpApiCallback8), 0);
  EXPECT_EQ(testing::Exchange(device, "public", kSysDescr, kSnmpPduGet, 3).end,
            SnmpExchangeEnd::kDone);
  EXPECT_EQ(device.request.state, kSnmpAnswered);
  EXPECT_EQ(testing::ReadWholeFile(logPath).find("SNMP Callback Error"), std::string::npos);

  // Once the log is free the waiting line is written after the earlier ones.
  holder.Reset();
  LogFreeSet(true);
  SetFileRetrySleep(nullptr);
  EngineLogFlush();
  const std::string bytes = testing::ReadWholeFile(logPath);
  const size_t before = bytes.find(" written before the log was busy");
  const size_t failure = bytes.find(" SNMP Callback Error : (108)[127.0.0.1      ]");
  EXPECT_NE(before, std::string::npos);
  ASSERT_NE(failure, std::string::npos);
  EXPECT_LT(before, failure);

  SnmpSessionClose();
  SnmpSlotClose(3);
  {
    std::lock_guard lock(testing::polledMutex);
    testing::polledRecords.clear();
  }
  SnmpSetLayerSettings({});
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
