// The mail of the scheduled device report.
#include <string>

#include "engine/report/mail_send.h"
#include "engine/report/mail_text.h"
#include "engine/report/notify_mail.h"

namespace kestrin {

MailSendResult DeviceReportMail(std::span<const std::string> hubCsvPaths,
                                std::string_view reportCsvPath, std::string_view siteName,
                                pid_t* mailer) {
  MailContent mail;
  mail.subject = MailFixedText("検知済みデバイスの状況報告");
  mail.body = "[" + std::string(siteName) + "]\r\n" +
              MailFixedText("検知済みデバイスの稼働状況のCSVファイルを送付します。\r\n\r\n");
  if (!reportCsvPath.empty()) mail.attachments.emplace_back(reportCsvPath);
  mail.attachments.insert(mail.attachments.end(), hubCsvPaths.begin(), hubCsvPaths.end());
  return MailSend("d1-00000099", mail, mailer);
}

}  // namespace kestrin
