#include "engine/store/device_classify.h"

#include <sys/stat.h>

#include <iterator>
#include <string>

#include "common/device_list_record.h"
#include "common/os_class.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/host/local_network.h"
#include "engine/store/device_fields.h"

namespace kestrin {
namespace {

constexpr size_t kOsTextChars = 31;

// The service bits of the TCP service slots 0..4: FTP, Telnet (second byte), SMTP, POP3, HTTP.
struct SlotService {
  uint8_t bits;
  uint8_t bits2;
};
constexpr SlotService kSlotServices[5] = {{kServiceFtp, 0},
                                          {0, kService2Telnet},
                                          {kServiceSmtp, 0},
                                          {kServicePop3, 0},
                                          {kServiceHttp, 0}};

uint8_t NotAliveStatus(uint8_t foundBy) {
  if ((foundBy & kFoundHubNotRecognised) != 0) return kStatusHubNotAnswering;
  if ((foundBy & kFoundAddressTaken) != 0) return kStatusAddressTaken;
  if ((foundBy & kFoundWithoutAddress) != 0) return kStatusNoAddress;
  if ((foundBy & kFoundStoredNotSeen) != 0) return kStatusNotSeen;
  return kStatusNotAlive;
}

void SetStatus(DeviceEntry& device) {
  const bool stored = device.storedState == kStoredSeen || device.storedState == kStoredNotSeen;
  if (device.alive != 0) {
    if (stored) ++device.seenCount;
    device.status = kStatusAlive;
    return;
  }
  if ((device.foundBy & kFoundByHub) != 0 && (device.foundBy & kFoundWithoutAddress) == 0 &&
      stored) {
    ++device.seenCount;
  }
  device.status = NotAliveStatus(device.foundBy);
}

void SetProbeResults(DeviceEntry& device) {
  for (int p = 0; p < kProbeCount; ++p) {
    const auto probe = static_cast<DeviceProbe>(p);
    if (ProbeSentMark(device, probe) == 0) continue;
    const uint8_t answer = ProbeAnswerMark(device, probe);
    uint8_t result = answer == 1 ? kProbeAnswered : kProbeNoAnswer;
    if (probe == kProbeNetbios && answer != 0 && answer != 1 && answer != 2) result = kProbeError;
    device.probeResults[p] = result;
  }
}

// The engine's own servers, each given to the first device in table order that holds its address.
struct ServerAddresses {
  uint32_t gateway, dhcp, dns1, dns2;
};

void SetServiceBits(DeviceEntry& device, ServerAddresses& servers) {
  if (device.addressNet != 0) {
    const struct {
      uint32_t* address;
      uint8_t bit;
    } roles[] = {{&servers.gateway, kServiceGateway},
                 {&servers.dhcp, kServiceDhcp},
                 {&servers.dns1, kServiceDns1},
                 {&servers.dns2, kServiceDns2}};
    for (const auto& role : roles) {
      if (*role.address == 0 || *role.address != device.addressNet) continue;
      device.serviceBits |= role.bit;
      *role.address = 0;
    }
  }
  for (size_t slot = 0; slot < std::size(kSlotServices); ++slot) {
    if (device.tcpResults[slot] != 1) continue;
    device.serviceBits |= kSlotServices[slot].bits;
    device.serviceBits2 |= kSlotServices[slot].bits2;
  }
}

void SetOsText(DeviceEntry& device) {
  if (device.type != kOsUnclassified) {
    FieldCopy(device.osText, OsClassText(device.type, device.subtype, device.role));
  }
  const bool fromServerInfoOrMaker = OsClassIsWindows(device.type) || device.type == kOsMac;
  if (ProbeAnswerMark(device, kProbeSnmp) == 1 && !fromServerInfoOrMaker) {
    FieldCopy(device.osText, DescriptionCut(FieldText(device.texts.systemDescription)));
  }
}

bool ClientReportFolderExists(const std::string& macText) {
  if (Folders.smart.empty()) return false;
  const std::u16string path = SettingsFilePath(PathArg(Folders.smart), macText);
  std::string utf8;
  if (!PathArg(path).ToUtf8(utf8)) return false;
  struct stat st {};
  return ::lstat(utf8.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string_view DescriptionCut(std::string_view description) {
  if (description.size() <= kOsTextChars) return description;
  size_t lastBlank = 0;
  for (size_t i = 1; i < kOsTextChars; ++i) {
    if (description[i] != ' ') continue;
    if (description[i + 1] == ' ') return description.substr(0, i);
    lastBlank = i;
  }
  if (lastBlank != 0) return description.substr(0, lastBlank);
  return description.substr(0, SjisTruncate(description, kOsTextChars));
}

void DeviceClassify() {
  ServerAddresses servers{LocalNetwork.gatewayNet, LocalNetwork.dhcpServerNet, LocalNetwork.dns1Net,
                          LocalNetwork.dns2Net};
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.deleted != 0) continue;
    device.selectionMarks[kSelectClientReport] = 0;
    SetStatus(device);
    SetProbeResults(device);
    SetServiceBits(device, servers);
    SetOsText(device);
    if (device.texts.macText[0] == 0) FieldCopy(device.texts.macText, MacText(device.mac));
    if (ClientReportFolderExists(std::string(FieldText(device.texts.macText)))) {
      device.selectionMarks[kSelectClientReport] = 1;
    }
  }
}

}  // namespace kestrin
