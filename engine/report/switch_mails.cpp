// The mails about hubs after a search: a hub's warnings, the hubs that did not answer, and the
// new alert devices (with the user's template).
#include <string>

#include "common/list_states.h"
#include "common/mail_template.h"
#include "common/path_arg.h"
#include "common/settings_files.h"
#include "common/text_field.h"
#include "engine/core/folders.h"
#include "engine/core/search_counters.h"
#include "engine/report/mail_send.h"
#include "engine/report/mail_text.h"
#include "engine/report/notify_mail.h"

namespace kestrin {
namespace {

struct ItemLine {
  uint8_t bit;
  const char* text;  // UTF-8, the value goes between "(" and ")"
};

constexpr ItemLine kHealthLines[] = {
    {kHealthTemperature, "筐体温度が警告レベルを超えました。"},
    {kHealthCpu, "CPU使用率が警告レベルを超えました。"},
    {kHealthMemory, "メモリー使用率が警告レベルを超えました。"},
};
constexpr ItemLine kTrafficLines[] = {
    {kTrafficInOctets, "検索間の受信バイト数が警告レベルを超えました。"},
    {kTrafficOutOctets, "検索間の送信バイト数が警告レベルを超えました。"},
    {kTrafficInDiscards, "検索間の破棄した受信パケット数が警告レベルを超えました。"},
    {kTrafficOutDiscards, "検索間の破棄した送信パケット数が警告レベルを超えました。"},
    {kTrafficInErrors, "検索間の異常判定の受信パケット数が警告レベルを超えました。"},
    {kTrafficOutErrors, "検索間の異常判定の送信パケット数が警告レベルを超えました。"},
};

uint64_t HealthValue(const SwitchEntry& hub, uint8_t bit) {
  switch (bit) {
    case kHealthTemperature:
      return hub.temperature;
    case kHealthCpu:
      return hub.cpuPercent;
    default:
      return hub.memoryPercent;
  }
}

// The largest delta between two searches of the counter, over the hub's ports.
uint64_t TrafficValue(const SwitchEntry& hub, uint8_t bit) {
  switch (bit) {
    case kTrafficInOctets:
      return hub.inOctetsCurrent;
    case kTrafficOutOctets:
      return hub.outOctetsCurrent;
    case kTrafficInDiscards:
      return hub.inDiscardsCurrent;
    case kTrafficOutDiscards:
      return hub.outDiscardsCurrent;
    case kTrafficInErrors:
      return hub.inErrorsCurrent;
    default:
      return hub.outErrorsCurrent;
  }
}

std::string Item(const char* text, uint64_t value) {
  return MailFixedText(text) + "(" + std::to_string(value) + ")\r\n";
}

// The new-alert template's subject and body, or empty texts where the built-in ones apply.
void NewAlertTemplate(const NewAlertMailFacts& facts, std::string& subject, std::string& body) {
  MailTemplate mail;
  uint32_t error = 0;
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kNewAlertMailFileName);
  if (MailTemplateRead(PathArg(path), mail, &error) != 0) return;
  subject = FieldText(mail.title);
  const MailPlaceholder known[] = {
      {"CNT", " " + std::to_string(facts.devices) + " "},
      {"SWI", facts.hubList},
  };
  const std::string replaced =
      MailPlaceholdersReplace(FieldText(mail.body), known, kUnknownNewAlertName);
  // A body of a few characters (or only line ends) is no body: the built-in one goes out. The
  // line ends at the end of a typed body are cut; the mail adds one.
  const std::string_view trimmed = MailTemplateBodyTrim(replaced);
  if (replaced.size() >= 6 && !trimmed.empty()) body = trimmed;
}

}  // namespace

int SwitchWarningMail(const SwitchEntry& hub) {
  const std::string name(FieldText(hub.name));
  MailContent mail;
  mail.subject = MailFixedText("スイッチングハブ [") + name + MailFixedText("] の警告状態を検知");
  mail.body =
      MailFixedText("下記スイッチングハブの警告状態を検知しました。\r\n\r\n警告スイッチ [") + name +
      "][" + std::string(FieldText(hub.addressText)) + "]\r\n";
  if ((hub.mailOn & kMonitorHealth) != 0) {
    for (const ItemLine& line : kHealthLines) {
      if ((hub.healthAlerts & line.bit) != 0)
        mail.body += Item(line.text, HealthValue(hub, line.bit));
    }
  }
  if ((hub.mailOn & kMonitorTraffic) != 0) {
    for (const ItemLine& line : kTrafficLines) {
      if ((hub.trafficAlerts & line.bit) != 0) {
        mail.body += Item(line.text, TrafficValue(hub, line.bit));
      }
    }
  }
  mail.body += "\r\n";
  MailSend(MailFileBase("s1-%06u", hub.switchNumber), mail);
  return 0;
}

int SwitchDownMail(std::string_view hubList) {
  MailContent mail;
  mail.subject = MailFixedText("スイッチングハブの未応答を検知");
  mail.body =
      MailFixedText("下記スイッチングハブの未応答を検知しました。\r\n\r\n未応答スイッチ [") +
      std::string(hubList) + "]\r\n";
  MailSend("s1-07FFFFFF", mail);
  return 0;
}

MailSendResult NewAlertMail(const NewAlertMailFacts& facts, pid_t* mailer) {
  MailContent mail;
  NewAlertTemplate(facts, mail.subject, mail.body);
  if (mail.subject.empty()) mail.subject = MailFixedText("新規アラートデバイスの検知通知");
  if (mail.body.empty()) {
    mail.body =
        MailFixedText(
            "新規アラートデバイスを下記スイッチングハブ上で検知しました。\r\n\r\n検知件数：(") +
        std::to_string(facts.devices) + MailFixedText(")\r\n検知スイッチングハブ：[") +
        facts.hubList + "]\r\n";
  }
  // Devices whose mail the server did not take come with the next mail: the administrator learns
  // that some of them were found earlier.
  if (facts.carried != 0) {
    mail.body += MailFixedText(
                     "\r\n※前回までの通知メールを送信できなかったため、その新規アラート"
                     "デバイス ") +
                 std::to_string(facts.carried) + MailFixedText(" 件を含めています。\r\n");
  }
  // A list at its bound stores a new device that answered in place of the oldest device seen
  // once and silent since: the administrator hears of it with the new devices.
  if ((SearchListStates & kListAlertFull) != 0) {
    mail.body += MailFixedText(
        "\r\n※警告デバイス一覧は上限に達しています。応答した新しいデバイスは、一度だけ検知されて"
        "その後応答のない最も古いデバイスに代わって保存されます。\r\n");
  }
  if ((SearchListStates & kListDeviceFull) != 0) {
    mail.body += MailFixedText(
        "\r\n※検知デバイス一覧は上限に達しています。応答した新しいデバイスは、一度だけ検知されて"
        "その後応答のない最も古いデバイスに代わって保存されます。\r\n");
  }
  return MailSend("m1-00000001", mail, mailer);
}

}  // namespace kestrin
