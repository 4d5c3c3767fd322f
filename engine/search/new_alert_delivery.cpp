#include "engine/search/new_alert_delivery.h"

#include <sys/types.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/probe_faults.h"
#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/report/mail_send.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char16_t kFunctionNumber[] = u"1001";
constexpr char16_t kFunctionName[] = u"Network_Scan";
constexpr auto kPollPause = std::chrono::milliseconds(10);

// New alert devices not told yet, or told by a mail under way.
struct Batch {
  uint32_t devices = 0;
  uint32_t carried = 0;  // of them, devices of earlier mails not sent
  std::vector<NewAlertHub> hubs;
};

struct MailUnderWay {
  pid_t mailer;
  Clock::time_point startedAt;
  Batch batch;
};

Batch kept;
std::vector<MailUnderWay> underWay;

void Log(std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(kLogWarning, kFunctionNumber, text, messageNumber, kFunctionName);
}

// Adds devices and their hubs to a batch: each hub once, ascending by switch number, and no more
// than kNewAlertHubsKept of them, whatever the number of searches whose mails failed.
void Merge(Batch& into, uint32_t devices, const std::vector<NewAlertHub>& hubs) {
  into.devices = devices > UINT32_MAX - into.devices ? UINT32_MAX : into.devices + devices;
  for (const NewAlertHub& hub : hubs) {
    const bool known = std::any_of(into.hubs.begin(), into.hubs.end(), [&hub](const auto& h) {
      return h.switchNumber == hub.switchNumber && h.addressText == hub.addressText;
    });
    if (!known) into.hubs.push_back(hub);
  }
  std::stable_sort(
      into.hubs.begin(), into.hubs.end(),
      [](const NewAlertHub& a, const NewAlertHub& b) { return a.switchNumber < b.switchNumber; });
  if (into.hubs.size() > kNewAlertHubsKept) into.hubs.resize(kNewAlertHubsKept);
}

// A mail that did not go out: its devices go with the next one, and the log says why.
void NotSent(const Batch& batch, const std::string& reason) {
  Merge(kept, batch.devices, batch.hubs);
  Log(FormatWindows(u" New-alert mail of %d new alert devices not sent, they go with the next "
                    u"search's mail: ",
                    static_cast<int>(batch.devices)) +
          platform::Utf8ToUtf16(reason),
      u"0004");
}

// A mail that went out; devices of earlier mails in it are told at last.
void Sent(const Batch& batch) {
  if (batch.carried == 0) return;
  EngineLogWrite(kLogStatus, kFunctionNumber,
                 FormatWindows(u" New-alert mail sent, with %d new alert devices of earlier mails "
                               u"that were not sent",
                               static_cast<int>(batch.carried)),
                 u"0005", kFunctionName);
}

// How a mailer of a batch ended: sent, or not.
void Ended(const Batch& batch, const MailEnd& end) {
  if (end.status == 0) {
    Sent(batch);
  } else {
    NotSent(batch, end.reason);
  }
}

}  // namespace

uint32_t NewAlertMailDeliver(const PostSearchMails& mails, std::chrono::milliseconds wait) {
  if (!mails.newAlertNotice) {
    kept = Batch{};
    return 0;
  }
  Batch batch = kept;
  batch.carried = kept.devices;
  Merge(batch, mails.newAlertDevices, mails.newAlertHubs);
  if (batch.devices == 0) return 0;
  kept = Batch{};

  const NewAlertMailFacts facts{batch.devices, batch.carried, NewAlertHubList(batch.hubs)};
  pid_t mailer = -1;
  switch (SearchMailTable.newAlertMail(facts, &mailer)) {
    case MailSendResult::kNoSettings:
      // No mail is set up: nobody is to be told, now or later.
      return 0;
    case MailSendResult::kFailed:
      NotSent(batch, "the mailer could not be started (the line before says why)");
      return kPhaseNewAlertMail;
    case MailSendResult::kStarted:
      break;
  }
  // A routine that gives no mailer to follow (a test's recorder) has sent its mail.
  if (mailer == -1) return 0;
  const Clock::time_point started = Clock::now();
  MailEnd end;
  while (!MailEnded(mailer, end)) {
    if (EngineIsStopping() || Clock::now() - started >= wait) {
      underWay.push_back({mailer, started, batch});
      return 0;
    }
    std::this_thread::sleep_for(kPollPause);
  }
  Ended(batch, end);
  return end.status == 0 ? 0 : kPhaseNewAlertMail;
}

void NewAlertMailKeep(const PostSearchMails& mails) {
  if (mails.newAlertNotice) Merge(kept, mails.newAlertDevices, mails.newAlertHubs);
}

void NewAlertMailsFollow() {
  const Clock::time_point now = Clock::now();
  std::erase_if(underWay, [now](const MailUnderWay& mail) {
    MailEnd end;
    if (MailEnded(mail.mailer, end)) {
      Ended(mail.batch, end);
      return true;
    }
    if (now - mail.startedAt < kNewAlertMailerLimit) return false;
    // One that ended meanwhile is read at the next turn.
    if (!MailStop(mail.mailer)) return false;
    NotSent(
        mail.batch,
        "the mailer had not ended after " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::minutes>(kNewAlertMailerLimit).count()) +
            " minutes and was stopped");
    return true;
  });
}

void NewAlertMailsAtStop() {
  NewAlertMailsFollow();
  if (kept.devices != 0) {
    Log(FormatWindows(u" %d new alert devices were not told by mail before the engine stopped "
                      u"(their mail was not sent): see the alert list",
                      static_cast<int>(kept.devices)),
        u"0006");
  }
  uint32_t running = 0;
  for (const MailUnderWay& mail : underWay) running += mail.batch.devices;
  if (running != 0) {
    Log(FormatWindows(u" %d new alert devices were in a mail still with the mailer when the "
                      u"engine stopped: its trace line says whether it went out",
                      static_cast<int>(running)),
        u"0007");
  }
}

uint32_t NewAlertDevicesKept() { return kept.devices; }

void NewAlertMailsResetForTest() {
  kept = Batch{};
  underWay.clear();
}

}  // namespace kestrin
