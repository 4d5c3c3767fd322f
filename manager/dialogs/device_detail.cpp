#include "manager/dialogs/device_detail.h"

#include <algorithm>
#include <cstring>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/device_values.h"
#include "common/os_class.h"
#include "common/service_info_names.h"
#include "common/win_format.h"
#include "manager/views/device_icons.h"
#include "manager/views/file_bytes.h"
#include "manager/views/list_texts.h"

namespace kestrin {
namespace {

constexpr char16_t kNoResourceValue[] = u"----";
constexpr char16_t kServiceNoAnswerCode[] = u"----";
constexpr char16_t kServiceNoValue[] = u"----------";

std::u16string DeviceTypeText(uint8_t osType) {
  switch (osType) {
    case kOsWindowsServerInfo:
    case kOsWindowsSnmp:
    case kOsNetbios:
    case kOsWindows:
      return u"Windows Machine";
    case kOsUnix:
      return u"UNIX Machine";
    case kOsMac:
      return u"Mac Machine";
    case kOsHost:
      return u"HOST Machine";
    case kOsVms:
      return u"VMS Machine";
    case kOsPrinter:
      return u"Print 機器";
    case kOsNetworkHardware:
      return u"Network H/W";
    case kOsUps:
      return u"UPS";
    case kOsNotRecognised:
      return u"UNKNOWN";
    default:
      return kDetailNoText;
  }
}

// The services the engine's probes found answering, as the detected-services list names them.
std::vector<std::u16string> DetectedServices(const LinkedDeviceRow& row) {
  std::vector<std::u16string> items;
  if ((row.serviceBits2 & kService2Telnet) != 0) items.emplace_back(u"Telnetサービスが稼働");
  if ((row.serviceBits & kServiceFtp) != 0) items.emplace_back(u"FTPサービスが稼働");
  if ((row.serviceBits & kServiceHttp) != 0) items.emplace_back(u"Webサービスが稼働");
  if ((row.serviceBits & (kServiceSmtp | kServicePop3)) != 0) {
    items.emplace_back(u"Mailサービスが稼働");
  }
  return items;
}

// Shared-folder states of ".name.dev" byte 9.
constexpr uint8_t kSharedFoldersUnknown = 0;
constexpr uint8_t kSharedFoldersNone = 2;
constexpr uint8_t kSharedFoldersNotChecked = 9;

std::vector<std::u16string> SharedFolders(const LinkedDeviceRow& row,
                                          const DetailSources& sources) {
  const uint8_t state = row.nameOptions[1];
  if (state == kSharedFoldersNotChecked || (row.deviceFlags & kDeviceFlagExcluded) != 0) {
    return {u"共有フォルダの検証は無効"};
  }
  if (state == kSharedFoldersUnknown) return {u"情報は未取得"};
  if (state == kSharedFoldersNone) return {u"共有フォルダの公開無し"};
  std::vector<uint8_t> bytes;
  ViewFileRead(DeviceFilePath(sources.devsFolder, row.mac, kSharedFolderListSuffix),
               kSharedFolderListBytes, bytes);
  return SharedFolderItems(bytes);
}

std::u16string ServiceStateText(uint8_t state) {
  return state == 0 ? u"未検証" : state == 1 ? u"稼働中" : u"停止中";
}

std::vector<std::u16string> ServerServices(const LinkedDeviceRow& row,
                                           const DetailSources& sources) {
  if ((row.deviceFlags & kDeviceFlagExcluded) != 0) return {u"サーバー登録は無効"};
  if (row.serverFlags == 0) return {u"サーバー登録無し"};
  // A missing or unreadable record counts as all zero.
  DeviceNameRecord names{};
  uint32_t error = 0;
  DeviceNameRead(PathArg(DeviceFilePath(sources.devsFolder, row.mac, kDeviceNameSuffix)), names,
                 &error);
  if (names.serviceSearch == 0) return {u"サーバー登録有り・サービス検索無し"};
  struct Service {
    uint8_t enabled;
    uint8_t state;
    const char16_t* format;
  };
  const Service services[] = {
      {names.probeFtp, names.stateFtp, u"FTPサービス - (%s)"},
      {names.probeTelnet, names.stateTelnet, u"TELNETサービス - (%s)"},
      {names.probeSmtp, names.stateSmtp, u"SMTPサービス - (%s)"},
      {names.probePop3, names.statePop3, u"POP3サービス - (%s)"},
      {names.probeHttp, names.stateHttp, u"HTTPサービス - (%s)"},
      {names.probeUser[0], names.stateUser[0], u"ユーザー定義１サービス - (%s)"},
      {names.probeUser[1], names.stateUser[1], u"ユーザー定義２サービス - (%s)"},
      {names.probeUser[2], names.stateUser[2], u"ユーザー定義３サービス - (%s)"},
  };
  std::vector<std::u16string> items;
  for (const Service& service : services) {
    if (service.enabled != 0) {
      items.push_back(FormatWindows(service.format, ServiceStateText(service.state)));
    }
  }
  return items;
}

// The text of a line as far as a NUL inside it (the file's texts end there).
std::string_view LineText(const uint8_t* begin, const uint8_t* end) {
  const char* text = reinterpret_cast<const char*>(begin);
  return std::string_view(text, ::strnlen(text, static_cast<size_t>(end - begin)));
}

// Calls `take` with every whole line of `bytes`; a CR LF pair ends one line, a last line without
// CR or LF is not taken.
template <typename Take>
void ForEachLine(std::span<const uint8_t> bytes, Take take) {
  const uint8_t* at = bytes.data();
  const uint8_t* end = bytes.data() + bytes.size();
  while (at < end) {
    const uint8_t* eol = std::find_if(at, end, [](uint8_t c) { return c == '\r' || c == '\n'; });
    if (eol == end) return;
    take(LineText(at, eol));
    at = eol + 1;
    if (*eol == '\r' && at < end && *at == '\n') ++at;
  }
}

}  // namespace

void DeviceDetailCommonFill(const LinkedDeviceRow& row, const DetailSources& sources,
                            ControlTexts& texts) {
  texts[kDetailStatus] = DeviceStatusText(row.status);
  texts[kDetailDnsName] = DetailText(row.texts[kTextDnsName]);
  texts[kDetailNetbiosName] = DetailText(row.texts[kTextNetbiosName]);
  texts[kDetailOs] = DetailText(row.texts[kTextOs]);
  texts[kDetailVendor] = DetailText(row.texts[kTextVendor]);
  texts[kDetailAdministrator] = DetailText(row.texts[kTextAdministrator]);
  texts[kDetailAddress] = AddressText(row.octets);
  texts[kDetailMac] = MacText(row.mac);
  texts[kDetailReadCommunity] = DetailCommunityText(row.texts[kTextReadCommunity]);
  texts[kDetailWriteCommunity] = DetailCommunityText(row.texts[kTextWriteCommunity]);
  texts[kDetailAlert] = AlertDetailText(row.deviceFlags, row.whiteListed);
  texts[kDetailWhiteListedAt] = DetailTimeText(row.whiteListedAt);
  texts[kDetailFirstDetected] = DetailTimeText(row.firstDetected);
  texts[kDetailLastUpdated] = DetailTimeText(row.lastUpdated);
  texts[kDetailEngineState] = EngineStateText(sources.engineStatus);
  texts[kDetailLastSearch] = LastSearchText(sources.applicationLogFolder);
}

DeviceDetail DeviceDetailFill(const LinkedDeviceRow& row, const DetailSources& sources) {
  DeviceDetail detail;
  DeviceDetailCommonFill(row, sources, detail.texts);
  detail.texts[kDetailDeviceType] = DeviceTypeText(row.osType);

  const int resourceBytes[] = {kHostCpuPercentAt, kHostMemoryPercentAt, kHostDiskPercentAt};
  for (int i = 0; i < 3; ++i) {
    detail.texts[kDetailResourceValue1 + i] =
        row.hostResourcesAnswered != 0 ? FormatWindows(u"%d %%", row.values[resourceBytes[i]])
                                       : std::u16string(kNoResourceValue);
  }

  detail.detectedServices = DetectedServices(row);
  if (row.serviceBits == 0 && row.serviceBits2 == 0) {
    detail.detectedServices = {u"サーバーサービスは未検知"};
    detail.serviceButtonEnabled = false;
  }
  detail.sharedFolders = SharedFolders(row, sources);
  detail.serverServices = ServerServices(row, sources);
  return detail;
}

std::vector<std::u16string> SharedFolderItems(std::span<const uint8_t> bytes) {
  std::vector<std::u16string> items;
  ForEachLine(bytes, [&](std::string_view line) {
    for (size_t at = line.find(")-"); at != std::string_view::npos; at = line.find(")-", at + 2)) {
      std::u16string item = ListText(line.substr(at + 2));
      if (item.size() > kSharedFolderItemChars) item.resize(kSharedFolderItemChars);
      items.push_back(std::move(item));
    }
  });
  return items;
}

uint8_t ServiceChoiceOf(std::u16string_view item) {
  if (item.starts_with(u"Telnet")) return kServiceChoiceTelnet;
  if (item.starts_with(u"FTP")) return kServiceChoiceFtp;
  if (item.starts_with(u"Web")) return kServiceChoiceWeb;
  if (item.starts_with(u"Mail")) return kServiceChoiceMail;
  return kServiceChoiceNone;
}

ControlTexts ServiceDetailFill(const LinkedDeviceRow& row, uint8_t choice,
                               const std::u16string& devsFolder) {
  ControlTexts texts;
  const std::string& dnsName = row.texts[kTextDnsName];
  texts[kServiceDetailDnsName] =
      dnsName.empty() ? std::u16string(kServiceNoValue) : ListText(dnsName);
  texts[kServiceDetailAddress] = AddressText(row.octets);
  texts[kServiceDetailMac] = MacText(row.mac);
  const char* suffix = kMailInfoSuffix;
  switch (choice) {
    case kServiceChoiceTelnet:
      texts[kServiceDetailName] = u"Telnet サービス";
      suffix = kTelnetInfoSuffix;
      break;
    case kServiceChoiceFtp:
      texts[kServiceDetailName] = u"FTP サービス";
      suffix = kFtpInfoSuffix;
      break;
    case kServiceChoiceWeb:
      texts[kServiceDetailName] = u"WEB サービス";
      suffix = kWebInfoSuffix;
      break;
    default:
      texts[kServiceDetailName] = u"Mail サービス";
      break;
  }
  texts[kServiceDetailAnswerCode] = kServiceNoAnswerCode;
  for (int control : {kServiceDetailServer, kServiceDetailLocation, kServiceDetailScriptEngine,
                      kServiceDetailPoweredBy}) {
    texts[control] = kServiceNoValue;
  }
  std::vector<uint8_t> bytes;
  if (ViewFileRead(DeviceFilePath(devsFolder, row.mac, suffix), kServiceInfoReadBytes, bytes) ==
      0) {
    ServiceInfoValues(bytes, texts);
  }
  return texts;
}

void ServiceInfoValues(std::span<const uint8_t> bytes, ControlTexts& texts) {
  struct Key {
    std::string_view name;  // followed by ':' in the file
    int control;
  };
  constexpr Key kKeys[] = {
      {"AnswerCode", kServiceDetailAnswerCode},  {"Server", kServiceDetailServer},
      {"Location", kServiceDetailLocation},      {"ScriptEngine", kServiceDetailScriptEngine},
      {"X-Powered-By", kServiceDetailPoweredBy},
  };
  // The value follows the key's separator; a later line replaces an earlier value, also with an
  // empty one ("Server:" says the last answer named no server).
  ForEachLine(bytes, [&](std::string_view line) {
    for (const Key& key : kKeys) {
      if (!line.starts_with(key.name) || line.size() < key.name.size() + 1) continue;
      texts[key.control] = ListText(line.substr(key.name.size() + 1));
    }
  });
}

}  // namespace kestrin
