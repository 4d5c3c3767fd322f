#include "engine/probes/server_info_scan.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/probe_workers.h"
#include "engine/probes/server_info_answer.h"
#include "engine/probes/server_info_map.h"
#include "platform/codepage.h"
#include "platform/process_spawn.h"

namespace kestrin {
namespace {

// Device type of a host whose Windows version the server information named.
constexpr uint8_t kTypeServerInfoWindows = 1;

std::mutex settingsLock;  // guards settings
ServerInfoSettings settings;

ServerInfoSettings CurrentSettings() {
  std::lock_guard lock(settingsLock);
  return settings;
}

bool Eligible(const DeviceEntry& device) {
  return device.addressNet != 0 && device.flags == 0 && device.probeMarks[2 * kProbeNetbios] == 1 &&
         device.probeMarks[2 * kProbeNetbios + 1] == 1;
}

uint8_t VersionByte(uint32_t value) { return static_cast<uint8_t>(std::min<uint32_t>(value, 255)); }

}  // namespace

void ServerInfoSetSettings(const ServerInfoSettings& next) {
  std::lock_guard lock(settingsLock);
  settings = next;
}

std::string ServerInfoHelperPath() {
  const ServerInfoSettings current = CurrentSettings();
  if (!current.helperPath.empty()) return current.helperPath;
  const std::string beside = platform::ProgramBesideSelf(kServerInfoHelperName);
  if (!beside.empty() && ::access(beside.c_str(), X_OK) == 0) return beside;
  return std::string(KESTRIN_LIBEXEC_DIR "/") + kServerInfoHelperName;
}

void ServerInfoAsk(platform::LineHelper& helper, DeviceEntry& device, uint32_t deadlineMs) {
  ProbeSentMark(device, kProbeServerInfo) = 1;
  const std::string_view address(device.addressText,
                                 ::strnlen(device.addressText, sizeof device.addressText));
  if (!ServerInfoAddressValid(address)) return;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  std::string line;
  if (helper.Exchange(std::string(address) + "\n", deadline, kServerInfoAnswerMax, line) !=
      platform::HelperExchange::kAnswered) {
    return;
  }
  ServerInfoAnswer answer;
  if (!ServerInfoAnswerParse(line, address, answer)) {
    // A helper that says something else is out of step with its questions: start afresh.
    helper.Stop();
    return;
  }
  if (answer.status != 0) return;

  device.serverPlatformId = static_cast<uint16_t>(std::min<uint32_t>(answer.platformId, 0xFFFF));
  device.serverVersionMajor = VersionByte(answer.versionMajor);
  device.serverVersionMinor = VersionByte(answer.versionMinor);
  device.serverTypeBits = answer.typeBits;
  ServerInfoClassify(answer.versionMajor, answer.versionMinor, answer.typeBits, device.subtype,
                     device.role);
  device.flags = kDeviceClassified;
  ProbeAnswerMark(device, kProbeServerInfo) = 1;
  device.type = kTypeServerInfoWindows;
}

void ServerInfo_Thread(int worker) {
  const ServerInfoSettings current = CurrentSettings();
  platform::LineHelper helper({ServerInfoHelperPath()});
  ProbeWorkerDevices(
      worker, [&](DeviceEntry& device) { ServerInfoAsk(helper, device, current.deadlineMs); });
}

int ServerInfoScan() {
  const int count = ProbeWorkersNumber(Eligible);
  // Without its helper the phase still marks every device asked; the log says why none answered.
  const std::string helper = ServerInfoHelperPath();
  if (count > 0 && ::access(helper.c_str(), X_OK) != 0) {
    EngineLogWrite(kLogFailure, u"1120",
                   u" server information helper not found: " + platform::Utf8ToUtf16(helper),
                   u"0001", u"ServerInfoScan");
  }
  ProbeWorkersRun(count, ServerInfo_Thread);
  return 0;
}

}  // namespace kestrin
