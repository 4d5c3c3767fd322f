// The mails about single devices: a searched device's resources, and the server monitors' mails
// on a server's services and a host's resources, with the texts of the device's ".mail.srv".
#include <algorithm>
#include <cstring>
#include <string>

#include "common/mail_settings.h"
#include "common/text_field.h"
#include "engine/report/mail_send.h"
#include "engine/report/mail_text.h"
#include "engine/report/notify_mail.h"

namespace kestrin {
namespace {

// The host-resource values in a device's value block.
struct ResourceValues {
  unsigned processes;
  unsigned cpu;
  unsigned memory;
  unsigned storage;
};

ResourceValues ValuesOf(const DeviceEntry& device) {
  const uint8_t* block = device.valueBlock;
  return {static_cast<unsigned>(block[0] | (block[1] << 8)), block[4], block[5], block[6]};
}

// Bits of DeviceEntry::hostAlertBits.
constexpr uint16_t kAlertCpu = 0x01;
constexpr uint16_t kAlertMemory = 0x02;
constexpr uint16_t kAlertProcesses = 0x04;
constexpr uint16_t kAlertStorage = 0x10;

// What a monitor's ".mail.srv" bytes give one mail: the header's device id and address, and the
// block's texts when the block is there. A block never reaches past the bytes held.
struct DeviceMailBlock {
  uint32_t deviceId = 0;
  std::string addressText;
  bool enabled = false;
  std::string sender;
  std::string recipient;
  MailBlock texts;
};

DeviceMailBlock BlockOf(std::string_view bytes, int block) {
  DeviceMailBlock out;
  if (bytes.size() < kDeviceMailHeaderSize) return out;
  DeviceMailHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  out.deviceId = header.deviceId;
  out.addressText = FieldText(header.addressText);
  const uint8_t bit = block == 1 ? kMailBlock1 : kMailBlock2;
  const size_t length = block == 1 ? header.block1Length : header.block2Length;
  if ((header.blocks & bit) == 0 || length == 0) return out;
  const std::string_view text = bytes.substr(kDeviceMailHeaderSize);
  const size_t start = std::min<size_t>(block == 1 ? 0 : header.block1Length, text.size());
  out.enabled = true;
  out.sender = FieldText(block == 1 ? header.block1Sender : header.block2Sender);
  out.recipient = FieldText(block == 1 ? header.block1Recipient : header.block2Recipient);
  out.texts = MailBlockParse(text.substr(start, length));
  return out;
}

// The block's addresses and, where set, its title and body (placeholders replaced) into the mail.
void BlockApply(const DeviceMailBlock& block, std::span<const MailPlaceholder> known,
                MailContent& mail) {
  if (!block.enabled) return;
  mail.sender = block.sender;
  mail.recipient = block.recipient;
  mail.cc = block.texts.cc;
  mail.bcc = block.texts.bcc;
  mail.subject = block.texts.title;
  if (!block.texts.body.empty()) {
    mail.body = MailPlaceholdersReplace(block.texts.body, known, kUnknownServerName);
  }
}

std::string Percent(const char* name, unsigned value) {
  return std::string(name) + ":" + std::to_string(value) + "%";
}

}  // namespace

int ServerStateMail(std::string_view hostText, std::string_view mailSettings,
                    std::span<const std::string> serviceLines) {
  const DeviceMailBlock block = BlockOf(mailSettings, 1);
  const size_t lines = std::min<size_t>(serviceLines.size(), 9);
  std::vector<MailPlaceholder> known = {{"IP", block.addressText}, {"PC", std::string(hostText)}};
  static constexpr std::string_view kServiceNames[] = {"SVC1", "SVC2", "SVC3", "SVC4", "SVC5",
                                                       "SVC6", "SVC7", "SVC8", "SVC9"};
  for (size_t i = 0; i < 9; ++i) {
    known.push_back({kServiceNames[i], i < lines ? serviceLines[i] : std::string()});
  }

  MailContent mail;
  mail.trace = MailTraceKind::kMonitor;
  BlockApply(block, known, mail);
  if (mail.subject.empty()) {
    mail.subject = MailFixedText("サーバーデバイスの公開サービスの稼働状況の変更通知");
  }
  if (mail.body.empty()) {
    mail.body = MailFixedText(
                    "サーバーデバイスの公開サービスの稼働状況の変化を検知しました。\r\n\r\n"
                    "サーバーデバイス情報：[") +
                std::string(hostText) + "] - [" + block.addressText + "]\r\n\r\n";
    for (size_t i = 0; i < lines; ++i) mail.body += MailLineField(serviceLines[i]) + "\r\n";
  }
  MailSend(MailFileBase("m3-%08X", block.deviceId), mail);
  return 0;
}

int RemoteResourceMail(std::string_view mailSettings, const DeviceEntry& device) {
  const DeviceMailBlock block = BlockOf(mailSettings, 2);
  const ResourceValues values = ValuesOf(device);
  const MailPlaceholder known[] = {
      {"IP", block.addressText},
      {"CPU", Percent("CPU", values.cpu)},
      {"MEMORY", Percent("MEMORY", values.memory)},
      {"STORAGE", Percent("STORAGE", values.storage)},
      {"PROCESS", "PROCESS:" + std::to_string(values.processes)},
  };

  MailContent mail;
  mail.trace = MailTraceKind::kMonitor;
  BlockApply(block, known, mail);
  if (mail.subject.empty()) {
    mail.subject =
        MailFixedText("リモートホストのリソースの使用状況が警告レベルのしきい値を超えました");
  }
  if (mail.body.empty()) {
    std::string items;
    const uint16_t bits = device.hostAlertBits;
    if ((bits & kAlertCpu) != 0) {
      items += MailFixedText("CPU 警告 - 使用率 : ") + std::to_string(values.cpu) + "% ";
    }
    if ((bits & kAlertMemory) != 0) {
      items += MailFixedText("メモリ 警告 - 使用率 : ") + std::to_string(values.memory) + "% ";
    }
    if ((bits & kAlertStorage) != 0) {
      items += MailFixedText("ストレージ 警告 - 使用率 : ") + std::to_string(values.storage) + "% ";
    }
    if ((bits & kAlertProcesses) != 0) {
      items +=
          MailFixedText("プロセス数 警告 - プロセス数 : ") + std::to_string(values.processes) + " ";
    }
    mail.body = MailFixedText(
                    "リソースの使用状況を確認して下さい。\r\n\r\n"
                    "リモートホスト情報：[") +
                block.addressText + "]\r\n\r\n" + MailFixedText(" 警告リソースは [") + items +
                "]\r\n\r\n";
  }
  MailSend(MailFileBase("m9-%08X", block.deviceId), mail);
  return 0;
}

int DeviceResourceMail(const DeviceEntry& device) {
  const ResourceValues values = ValuesOf(device);
  const uint16_t bits = device.hostAlertBits;
  MailContent mail;
  mail.subject =
      MailFixedText("検索デバイスのリソースの使用状況が警告レベルのしきい値を超えました");
  mail.body = MailFixedText(
                  "下記デバイスのリソースの使用状況を確認して下さい。\r\n\r\n"
                  "通知デバイスの情報：[") +
              std::string(FieldText(device.addressText)) + "]\r\n\r\n";
  if ((bits & kAlertCpu) != 0) {
    mail.body += MailFixedText("CPU使用率 警告:(") + std::to_string(values.cpu) + "%)\r\n";
  }
  if ((bits & kAlertMemory) != 0) {
    mail.body += MailFixedText("メモリ使用率 警告:(") + std::to_string(values.memory) + "%)\r\n";
  }
  // A process count is no percentage.
  if ((bits & kAlertProcesses) != 0) {
    mail.body += MailFixedText("プロセス数 警告:(") + std::to_string(values.processes) + ")\r\n";
  }
  if ((bits & kAlertStorage) != 0) {
    mail.body +=
        MailFixedText("ストレージ使用率 警告:(") + std::to_string(values.storage) + "%)\r\n";
  }
  MailSend(MailFileBase("m9-%08X", device.deviceId), mail);
  return 0;
}

}  // namespace kestrin
