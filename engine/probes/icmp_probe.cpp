#include "engine/probes/icmp_probe.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "common/device_list_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/ping_lists.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/probes/probe_log.h"
#include "platform/icmp_echo.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// The drain after the last request: turns of at most 100 ms, at most 12,000 of them, given up
// after 3,000 turns in a row without a completion.
constexpr int kDrainTurnMs = 100;
constexpr int kDrainMaxTurns = 12000;
constexpr int kDrainMaxIdleTurns = 3000;

uint8_t& IcmpSentMark(DeviceEntry& device) { return ProbeSentMark(device, kProbeIcmp); }
uint8_t& IcmpAnswerMark(DeviceEntry& device) { return ProbeAnswerMark(device, kProbeIcmp); }

// The sending loop of every echo probe: `count` targets in order, target i at addressOf(i).
// markSent(i) runs just before target i is sent, complete(i, answered) once per request sent.
// The search's abort flag is tested before every target; requests already sent are still
// drained, so every completion has run when this returns. *errOut receives the system error of a
// failed open.
template <typename AddressOf, typename MarkSent, typename Complete>
int IcmpSendLoop(size_t count, AddressOf addressOf, MarkSent markSent, Complete complete,
                 uint32_t* errOut) {
  platform::IcmpEchoSession session;
  if (const uint32_t error = session.Open(); error != platform::kErrorSuccess) {
    if (errOut) *errOut = error;
    return kIcmpOpenFailed;
  }
  // A stored burst size of 0 counts as 1.
  const size_t burst = std::max<size_t>(EngineSettings.probeBurstSize, 1);
  const int pauseMs = EngineSettings.probeBurstPauseMs;
  const uint8_t data[kIcmpEchoDataBytes] = {};
  size_t requests = 0, completions = 0;
  auto completion = [&](size_t token, bool answered) {
    ++completions;
    complete(token, answered);
  };

  for (size_t i = 0; i < count && SearchAbort.load() == 0; ++i) {
    markSent(i);
    session.Send(addressOf(i), data, i, kIcmpEchoTimeoutMs);
    ++requests;
    if (requests % burst == 0 && pauseMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    session.Poll(0, completion);
  }

  int idleTurns = 0;
  for (int turn = 0; turn < kDrainMaxTurns && completions < requests; ++turn) {
    idleTurns = session.Poll(kDrainTurnMs, completion) > 0 ? 0 : idleTurns + 1;
    if (idleTurns > kDrainMaxIdleTurns) break;
  }
  return completions == requests ? kIcmpAllCompleted : kIcmpCompletionsMissing;
}

}  // namespace

void IcmpEchoApc1(size_t deviceIndex, bool answered) {
  if (!answered) return;
  DeviceEntry& device = DeviceTable[deviceIndex];
  device.foundBy |= kFoundAnswered;
  device.alive = 1;
  IcmpAnswerMark(device) = kIcmpAnswered;
}

void IcmpEchoApc2(size_t entryIndex, bool answered) {
  if (answered) StoredPingList[entryIndex].answer = kIcmpAnswered;
}

void IcmpEchoApc3(size_t entryIndex, bool answered) {
  if (answered) RangePingList[entryIndex].answer = kIcmpAnswered;
}

int StoredAddressPing(int* pingedCount) {
  *pingedCount = 0;
  StoredPingList.clear();
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kDeviceListFileName);
  // A list longer than the engine reads is refused here as everywhere, rather than allocated.
  std::vector<DeviceListRecord> records;
  uint32_t error = 0;
  if (const int rc = DeviceListFileRead(PathArg(path), records, &error); rc != 0) return rc;
  for (const DeviceListRecord& record : records) {
    if (record.addressNet == 0 || record.addressNet == 0xFFFFFFFFu) continue;
    PingListEntry entry{};
    entry.addressNet = record.addressNet;
    std::memcpy(entry.addressText, record.addressText, sizeof entry.addressText);
    StoredPingList.push_back(entry);
  }
  *pingedCount = static_cast<int>(StoredPingList.size());
  if (StoredPingList.empty()) return 0;
  return IcmpListPing(*pingedCount);
}

int IcmpListPing(int count) {
  const size_t targets =
      std::min<size_t>(static_cast<size_t>(std::max(count, 0)), StoredPingList.size());
  return IcmpSendLoop(
      targets, [](size_t i) { return StoredPingList[i].addressNet; },
      [](size_t i) {
        StoredPingList[i].sent = kPingSent;
        StoredPingList[i].answer = kIcmpUnanswered;
      },
      IcmpEchoApc2, nullptr);
}

int IcmpRangePing(uint32_t firstHost, uint32_t endHost) {
  RangePingList.clear();
  std::vector<uint32_t> addresses;
  for (uint32_t address = firstHost; address < endHost; ++address) {
    const bool isHub = std::any_of(SwitchTable.begin(), SwitchTable.begin() + SwitchCount,
                                   [&](const SwitchEntry& hub) { return hub.key == address; });
    if (!isHub) addresses.push_back(htonl(address));
  }
  RangePingList.reserve(addresses.size());
  // An entry is made for each address as it is pinged, so an aborted run lists only those.
  return IcmpSendLoop(
      addresses.size(), [&](size_t i) { return addresses[i]; },
      [&](size_t i) {
        PingListEntry entry{};
        entry.addressNet = addresses[i];
        entry.sent = kPingSent;
        entry.answer = kIcmpUnanswered;
        RangePingList.push_back(entry);
      },
      IcmpEchoApc3, nullptr);
}

int Icmp_Scanner1() {
  std::vector<size_t> targets;
  const int count = DeviceCount;
  for (int i = 0; i < count; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.addressNet != 0 && IcmpSentMark(device) == 0 &&
        (device.flags & kDeviceExcluded) == 0) {
      targets.push_back(static_cast<size_t>(i));
    }
  }
  uint32_t error = 0;
  const int result = IcmpSendLoop(
      targets.size(), [&](size_t i) { return DeviceTable[targets[i]].addressNet; },
      [&](size_t i) {
        IcmpSentMark(DeviceTable[targets[i]]) = 1;
        IcmpAnswerMark(DeviceTable[targets[i]]) = kIcmpUnanswered;
      },
      [&](size_t i, bool answered) { IcmpEchoApc1(targets[i], answered); }, &error);
  if (result != kIcmpAllCompleted && SearchAbort.load() == 0) {
    ProbeScanFailureLog(u"1102", u"Icmp_Scanner1", result, result == kIcmpOpenFailed ? error : 0);
  }
  return result;
}

}  // namespace kestrin
