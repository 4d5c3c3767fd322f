#include "engine/device_poll/device_sysdescr.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/control_record.h"
#include "common/sjis_text.h"
#include "common/text_field.h"
#include "engine/core/locks.h"
#include "engine/core/search_counters.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/snmp/agent_vendor.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
#include "engine/text/agent_text.h"

namespace kestrin {
namespace {

// Windows sub-types from the version digits after "VERSION": the major digit 8 places after the
// word's start, the minor digit 10 places after it.
uint8_t WindowsSubtype(char major, char minor) {
  switch (major) {
    case '1':
      return 18;
    case '3':
      return 5;
    case '4':
      return 6;
    case '5':
      return minor >= '0' && minor <= '2' ? static_cast<uint8_t>(7 + (minor - '0')) : 254;
    case '6':
      switch (minor) {
        case '0':
          return 10;
        case '1':
          return 11;
        case '2':
          return 14;
        case '3':
          return 15;
        default:
          return 255;
      }
    default:
      return 253;
  }
}

// The byte `offset` places after `at`, or 0 past the text's end.
char ByteAt(std::string_view text, size_t at, size_t offset) {
  return at + offset < text.size() ? text[at + offset] : '\0';
}

uint8_t MakerCode(std::string_view upper) {
  if (upper.starts_with("CISCO")) return kVendorCisco;
  if (upper.starts_with("ALLIED TELESIS")) return kVendorAllied;
  if (upper == "YAMAHA") return kVendorYamaha;
  if (upper == "BUFFALO") return kVendorBuffalo;
  return kVendorOther;
}

}  // namespace

DeviceEntry* DeviceOfRequest(const SnmpRequestState* request) {
  if (request == nullptr || DeviceTable.empty()) return nullptr;
  const auto* first = reinterpret_cast<const std::byte*>(&DeviceTable[0].snmpRequest);
  const auto* at = reinterpret_cast<const std::byte*>(request);
  if (at < first) return nullptr;
  const size_t offset = static_cast<size_t>(at - first);
  if (offset % sizeof(DeviceEntry) != 0) return nullptr;
  const size_t index = offset / sizeof(DeviceEntry);
  if (index >= DeviceTable.size()) return nullptr;
  return &DeviceTable[index];
}

std::string DeviceCommunity(const DeviceEntry& device) {
  const std::string_view own = FieldText(device.community);
  if (!own.empty()) return std::string(own);
  std::lock_guard guard(SettingsLock);
  const std::string_view site = FieldText(EngineSettings.readCommunity);
  return std::string(site.empty() ? std::string_view(kDefaultReadCommunity) : site);
}

std::string DeviceSysDescrText(const platform::SnmpValue& value) {
  if (value.syntax != platform::SnmpSyntax::kOctetString) return kSyntaxUnknownText;
  const std::string_view raw(value.bytes.data(), std::min(value.bytes.size(), kDeviceSysDescrMax));
  std::string text = AgentTextToSjis(raw);
  text.resize(SjisTruncate(text, kDeviceSysDescrMax));
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  const size_t start = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<uint8_t>(c) > 0x20; }) -
                       text.begin();
  // A NUL among the leading bytes ends the text as the device keeps it.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos && nul < start) return {};
  return text.substr(start);
}

void DeviceSysDescrClassify(DeviceEntry& device, std::string_view text) {
  if ((device.type != kTypeUnclassified && device.type != kTypeNetbios) || text.empty()) return;
  std::string upper(text);
  SjisUpperCase(upper.data(), upper.size());

  const size_t windows = upper.find("WINDOWS");
  if (windows != std::string::npos) {
    device.type = kTypeWindowsSnmp;
    if (device.subtype == 0) {
      const size_t version = upper.find("VERSION", windows);
      if (version != std::string::npos) {
        device.subtype = WindowsSubtype(ByteAt(upper, version, 8), ByteAt(upper, version, 10));
        device.role = 1;
      }
    }
    return;
  }
  if (const uint8_t maker = MakerCode(upper); maker != kVendorOther) {
    device.descriptionSource = kDescriptionNetworkMaker;
    device.type = kTypeNetworkHardware;
    device.subtype = 1;
    device.classCode = maker;
    return;
  }
  if (upper.starts_with("LINUX")) {
    device.role = device.type == kTypeNetbios || device.type == kTypeNetbiosOneName
                      ? kRoleUnixWithNetbios
                      : 0;
    device.descriptionSource = kDescriptionLinux;
    device.type = kTypeUnix;
    device.subtype = 4;
  }
}

void DeviceSysDescrReceived(const SnmpAnswer& answer) {
  DeviceEntry* device = DeviceOfRequest(answer.request);
  if (device == nullptr || device->snmpRequest.requestId != answer.requestId) return;
  device->snmpRequest.state = kSnmpAnswered;
  device->snmpRequest.requestId = 0;
  const platform::SnmpPdu& pdu = *answer.pdu;
  if (pdu.errorStatus != 0 || pdu.varbinds.empty()) return;

  const std::string text = DeviceSysDescrText(pdu.varbinds[0].value);
  device->alive &= 1;
  device->foundBy |= kFoundAnswered;
  ProbeAnswerMark(*device, kProbeSnmp) = 1;
  device->flags = kDeviceClassified;
  // The device keeps the text up to a NUL, and its first 79 bytes.
  const std::string_view kept(text.c_str(), ::strnlen(text.c_str(), text.size()));
  SetFieldText(device->texts.systemDescription,
               kept.substr(0, SjisTruncate(kept, sizeof device->texts.systemDescription - 1)));
  DeviceSysDescrClassify(*device, kept);
}

void DeviceSysDescrSend() {
  SnmpSharedSessionRecord& session = SnmpSharedSession;
  // One count for the sender, so that early answers cannot end the wait while it still sends.
  session.completionEvent.Reset();
  session.outstandingCount.fetch_add(1);
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.selectionMarks[kSelectSysDescr] == 0) continue;
    session.outstandingCount.fetch_add(1);
    ProbeSentMark(device, kProbeSnmp) = 1;
    // Each search learns anew which devices answer only in v1.
    device.snmpRequest.profile = {};
    const SnmpTarget target{&device.snmpRequest, device.addressText,
                            &ProbeSentMark(device, kProbeSnmp)};
    if (SnmpSweepRequest(target, DeviceCommunity(device), kOidSysDescr, kDeviceSysDescrTimeoutCs, 0,
                         kSnmpDeviceSweepWaitMs) != kSnmpSent) {
      ProbeSentMark(device, kProbeSnmp) = 0;
      session.outstandingCount.fetch_sub(1);
    }
  }
  if (session.outstandingCount.fetch_sub(1) == 1) session.completionEvent.Set();
}

int SnmpApiCallback5(const SnmpCallbackArgs& args) {
  // A device without an SNMP agent is the common case, not a failure to log: the search counts
  // them.
  return SnmpSweepCallback("SnmpApiCallback5", false, args);
}

int SnmpApiCallback6(const SnmpCallbackArgs& args) {
  return SnmpPollCallback("SnmpApiCallback6", args);
}

int DeviceSysDescrScan() {
  if (SnmpSessionOpen(SnmpApiCallback5) != 0) {
    SnmpSessionClose();
    return -1;
  }
  SnmpSharedSession.responseHandler = DeviceSysDescrReceived;
  const DevicePollStage stage;
  DeviceSysDescrSend();
  SnmpWaitShared(kSnmpDeviceSweepWaitMs);
  SnmpSessionClose();
  // Most devices of a site have no SNMP agent: the search counts them, none is logged on its own.
  SearchSnmpSilentDevices = 0;
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.selectionMarks[kSelectSysDescr] != 0 && device.snmpRequest.state != kSnmpAnswered) {
      ++SearchSnmpSilentDevices;
    }
  }
  return 0;
}

int SnmpPolledDevicesEach(const char* function, const char* polls, const DevicePoll& poll) {
  if (SnmpSessionOpen(SnmpApiCallback6) != 0) {
    SnmpSessionClose();
    return 1;
  }
  SnmpSharedSession.lastRequestId = 1000;
  int left = 0;
  const DeviceEntry* firstLeft = nullptr;
  {
    const DevicePollStage stage;
    for (int i = 0; i < DeviceCount && SearchAbort.load() == 0; ++i) {
      DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
      if (device.selectionMarks[kSelectSnmpPoll] == 0) continue;
      if (!stage.Spent()) {
        poll(device, DeviceCommunity(device), stage.Deadline());
        if (!stage.Spent()) continue;
      }
      // The time ran out while this device was polled, or before.
      if (left++ == 0) firstLeft = &device;
    }
  }
  SnmpSessionClose();
  if (firstLeft != nullptr && SearchAbort.load() == 0) {
    DevicePollsLeftLog(function, polls, left, *firstLeft);
  }
  return 0;
}

}  // namespace kestrin
