#include "manager/dialogs/search_basic_page.h"

#include <string>

#include "common/number_text.h"
#include "common/res_string.h"
#include "common/text_field.h"
#include "common/win_format.h"
#include "manager/dialogs/dialog_texts.h"
#include "manager/edit_text.h"
#include "manager/dialogs/search_sheet.h"
#include "manager/dialogs/search_sheet_texts.h"
#include "manager/manager.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// Edits are read as at most this many bytes of code page 932, so that an over-long text is seen
// and refused rather than cut.
constexpr size_t kEditReadBytes = 96;

constexpr uint8_t kHighlightBold = 1;
constexpr uint8_t kHighlightBoldRed = 2;
constexpr uint8_t kHighlightNone = 3;

template <size_t N>
std::u16string FieldUtf16(const char (&field)[N]) {
  return platform::Cp932ToUtf16(FieldText(field));
}

std::string EditBytes(const SheetPage& page, int id) {
  char buffer[kEditReadBytes];
  const size_t length = GetTrimmedEditText(page.Text(id), buffer, sizeof buffer);
  return std::string(buffer, length);
}

uint8_t Option(bool on) { return on ? kOptionOn : kOptionOff; }

}  // namespace

void SearchBasicFill(SearchSheet& sheet) {
  const ControlRecord& record = sheet.copy;
  SheetPage& page = sheet.pages[kSearchBasicPage];
  page.Check(kBasicArpConsistency, record.arpConsistencyCheck == kOptionOn);
  page.Check(kBasicPingSearch, record.pingSearch == kOptionOn);
  page.Check(kBasicHostNames, record.lookUpHostNames == kOptionOn);
  page.Check(kBasicShowLostDevices, record.showLostDevices == kOptionOn);
  page.Check(kBasicScanOnlyPingAnswered, record.scanOnlyPingAnswered == kOptionOn);
  page.Check(kBasicNotifyUnreachable, record.notifyUnreachableSwitches == kOptionOn);
  page.Check(kBasicHighlightNew, record.newDeviceHighlight != kHighlightNone);
  page.Check(kBasicHighlightRed, record.newDeviceHighlight == kHighlightBoldRed);

  page.Enable({kBasicHostNames, kBasicShowLostDevices, kBasicScanOnlyPingAnswered,
               kBasicNotifyUnreachable, kBasicHighlightNew, kBasicHighlightRed},
              false);
  if (page.Checked(kBasicPingSearch)) page.Enable({kBasicHostNames, kBasicShowLostDevices}, true);
  page.Enable({kBasicScanOnlyPingAnswered, kBasicNotifyUnreachable, kBasicHighlightNew}, true);
  page.Enable(kBasicHighlightRed, page.Checked(kBasicHighlightNew));
  // The Active Directory connection is not offered.
  page.Check(kBasicActiveDirectory, false);
  page.Enable({kBasicActiveDirectory, kBasicAdDomain, kBasicAdUser, kBasicAdPassword}, false);

  page.SetText(kBasicSnmpRetries, FormatWindows(u"%d", static_cast<int>(record.snmpRetries)));
  page.SetText(kBasicSnmpTimeout, FormatWindows(u"%d", static_cast<int>(record.snmpTimeout / 100)));
  page.SetText(kBasicSiteName, FieldUtf16(record.siteName));
  page.SetText(kBasicReadCommunity, FieldUtf16(record.readCommunity));
  page.SetText(kBasicWriteCommunity, FieldUtf16(record.writeCommunity));
  page.SetText(kBasicAdDomain, FieldUtf16(record.adDomain));
  page.SetText(kBasicAdUser, FieldUtf16(record.adUser));
  page.SetText(kBasicAdPassword, FieldUtf16(record.adPassword));
}

void SearchBasicCommand(SearchSheet& sheet, int controlId) {
  SheetPage& page = sheet.pages[kSearchBasicPage];
  const int pingDependants[] = {kBasicHostNames, kBasicShowLostDevices, kBasicScanOnlyPingAnswered};
  switch (controlId) {
    case kBasicPingSearch:
      sheet.pingSearchOff = !page.Checked(kBasicPingSearch);
      for (const int id : pingDependants) {
        page.Enable(id, !sheet.pingSearchOff);
        if (sheet.pingSearchOff) page.Check(id, false);
      }
      break;
    case kBasicHighlightNew:
      page.Enable(kBasicHighlightRed, page.Checked(kBasicHighlightNew));
      if (!page.Checked(kBasicHighlightNew)) page.Check(kBasicHighlightRed, false);
      break;
    default:
      break;
  }
}

bool SearchBasicApply(const Manager& manager, SearchSheet& sheet, DialogRefusal& refusal) {
  SheetPage& page = sheet.pages[kSearchBasicPage];
  const ControlRecord& live = manager.record;
  sheet.applied = true;

  const std::string siteName = EditBytes(page, kBasicSiteName);
  const std::string readCommunity = EditBytes(page, kBasicReadCommunity);
  const std::string writeCommunity = EditBytes(page, kBasicWriteCommunity);
  const std::string adDomain = EditBytes(page, kBasicAdDomain);
  const std::string adUser = EditBytes(page, kBasicAdUser);
  const std::string adPassword = EditBytes(page, kBasicAdPassword);

  // Every text is checked before anything is stored; a refused edit shows the value in force.
  struct LengthRule {
    const std::string& text;
    size_t limit;
    uint32_t message;
    int control;
    std::u16string inForce;
  };
  const LengthRule rules[] = {
      {siteName, kMaxNameBytes, kMsgSiteNameTooLong, kBasicSiteName, FieldUtf16(live.siteName)},
      {readCommunity, kMaxCommunityBytes, kMsgCommunityTooLong, kBasicReadCommunity,
       FieldUtf16(live.readCommunity)},
      {writeCommunity, kMaxCommunityBytes, kMsgCommunityTooLong, kBasicWriteCommunity,
       FieldUtf16(live.writeCommunity)},
      {adDomain, kActiveDirectoryTextMaxBytes, kMsgActiveDirectoryTooLong, kBasicAdDomain,
       FieldUtf16(live.adDomain)},
      {adUser, kActiveDirectoryTextMaxBytes, kMsgActiveDirectoryTooLong, kBasicAdUser,
       FieldUtf16(live.adUser)},
      {adPassword, kActiveDirectoryTextMaxBytes, kMsgActiveDirectoryTooLong, kBasicAdPassword,
       FieldUtf16(live.adPassword)},
  };
  for (const LengthRule& rule : rules) {
    if (rule.text.size() <= rule.limit) continue;
    refusal = {MessageKind::kError, LimitMessage(rule.message, static_cast<int>(rule.limit)),
               rule.control, true, rule.inForce};
    page.SetText(rule.control, rule.inForce);
    return false;
  }
  const bool activeDirectory = page.Checked(kBasicActiveDirectory) && !adDomain.empty();
  if (activeDirectory && (adUser.empty() || adPassword.empty())) {
    refusal = {MessageKind::kError, std::u16string(ResStringText(kMsgActiveDirectoryLoginRequired)),
               kBasicAdDomain, true, FieldUtf16(live.adDomain)};
    sheet.applied = false;
    page.SetText(kBasicAdDomain, FieldUtf16(live.adDomain));
    page.SetText(kBasicAdUser, FieldUtf16(live.adUser));
    page.SetText(kBasicAdPassword, FieldUtf16(live.adPassword));
    return false;
  }

  int retries = ParseDecimalW(page.Text(kBasicSnmpRetries).c_str(), kBasicRetriesEditLimit);
  if (retries < 0 || retries > kSnmpRetriesMax) retries = 0;
  int timeout = ParseDecimalW(page.Text(kBasicSnmpTimeout).c_str(), kBasicTimeoutEditLimit);
  if (timeout < kSnmpTimeoutMinSeconds || timeout > kSnmpTimeoutMaxSeconds) {
    timeout = kSnmpTimeoutFallbackSeconds;
  }

  ControlRecord& copy = sheet.copy;
  copy.arpConsistencyCheck = Option(page.Checked(kBasicArpConsistency));
  copy.pingSearch = Option(page.Checked(kBasicPingSearch));
  copy.lookUpHostNames = Option(page.Checked(kBasicHostNames));
  copy.scanOnlyPingAnswered = Option(page.Checked(kBasicScanOnlyPingAnswered));
  copy.showLostDevices = Option(page.Checked(kBasicShowLostDevices));
  copy.notifyUnreachableSwitches = Option(page.Checked(kBasicNotifyUnreachable));
  copy.newDeviceHighlight = kHighlightNone;
  if (page.Checked(kBasicHighlightNew)) {
    copy.newDeviceHighlight = page.Checked(kBasicHighlightRed) ? kHighlightBoldRed : kHighlightBold;
  }
  copy.activeDirectory = Option(activeDirectory);
  copy.engineByte17818 = 0;
  copy.logSnmpSweepErrors = kOptionOff;
  copy.snmpRetries = static_cast<uint8_t>(retries);
  copy.snmpTimeout = static_cast<uint16_t>(timeout * 100);
  SetFieldText(copy.siteName, siteName.empty() ? std::string_view(kDefaultSiteName) : siteName);
  SetFieldText(copy.readCommunity, readCommunity);
  SetFieldText(copy.writeCommunity, writeCommunity);
  SetFieldText(copy.adDomain, adDomain);
  SetFieldText(copy.adUser, adUser);
  SetFieldText(copy.adPassword, adPassword);
  return true;
}

}  // namespace kestrin
