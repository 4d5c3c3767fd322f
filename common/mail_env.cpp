#include "common/mail_env.h"

#include <algorithm>
#include <cstring>

#include "common/lib_error.h"
#include "common/settings_files.h"
#include "common/text_field.h"

namespace kestrin {
namespace {

constexpr std::string_view kCcMark = "$1$,";
constexpr std::string_view kBccMark = "$2$,";
constexpr std::string_view kEndMark = "$9$,";

// Where the next of the three marks starts at or after `from` (npos: none).
size_t NextMark(std::string_view block, size_t from) {
  size_t next = std::string_view::npos;
  for (std::string_view mark : {kCcMark, kBccMark, kEndMark}) {
    next = std::min(next, block.find(mark, from));
  }
  return next;
}

// The text behind `mark`, up to the next mark.
std::string TextAfter(std::string_view block, std::string_view mark) {
  const size_t at = block.find(mark);
  if (at == std::string_view::npos) return {};
  const size_t start = at + mark.size();
  const size_t end = NextMark(block, start);
  return std::string(block.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace

MailEnvRecord MailEnvDefaults() {
  MailEnvRecord record;
  std::memset(&record, 0, sizeof record);
  record.smtpPort = 25;
  record.smtpSslPort = 465;
  record.pop3Port = 110;
  record.pop3SslPort = 995;
  record.authType = 1;
  record.sslType = 1;
  return record;
}

int MailEnvWriteDefaults(const PathArg& path, uint32_t* errOut) {
  const MailEnvRecord record = MailEnvDefaults();
  return SettingsFileWriteSecret(path, &record, kMailEnvHeadSize, errOut);
}

int MailEnvEnsureDefaults(const PathArg& path, uint32_t* errOut) {
  MailEnvRecord record;
  const int rc = MailEnvRead(path, record, errOut);
  if (rc == kLibSuccess) return 0;
  if (rc != kLibOpenFileNotFound && rc != kLibShortRead) return rc;
  const int written = MailEnvWriteDefaults(path, errOut);
  return written < 0 ? written : 1;
}

int MailEnvRead(const PathArg& path, MailEnvRecord& record, uint32_t* errOut) {
  MailEnvRecord read;
  std::memset(&read, 0, sizeof read);
  uint32_t got = 0;
  const int rc = SettingsFileReadPrefix(path, &read, sizeof read, &got, errOut);
  if (rc != kLibSuccess) return rc;
  if (got < kMailEnvMinSize) return kLibShortRead;
  read.ccBcc[sizeof read.ccBcc - 1] = '\0';
  record = read;
  return kLibSuccess;
}

int MailEnvWrite(const PathArg& path, const MailEnvRecord& record, uint32_t* errOut) {
  MailEnvRecord written = record;
  if (written.usesPop3 != 1) {
    written.popBeforeSmtp = 0;
    written.apop = 0;
    written.pop3Ssl = 0;
  }
  return SettingsFileWriteSecret(path, &written, sizeof written, errOut);
}

CcBccAddresses CcBccParse(std::string_view block) {
  block = block.substr(0, block.find('\0'));
  return {TextAfter(block, kCcMark), TextAfter(block, kBccMark)};
}

bool CcBccBuild(const CcBccAddresses& addresses, char (&block)[8208]) {
  std::string text;
  if (!addresses.cc.empty()) text.append(kCcMark).append(addresses.cc);
  if (!addresses.bcc.empty()) text.append(kBccMark).append(addresses.bcc);
  if (!text.empty()) text.append(kEndMark);
  // The format has no escape: a text that holds a mark (or a NUL) would come back different.
  const CcBccAddresses back = CcBccParse(text);
  if (back.cc != addresses.cc || back.bcc != addresses.bcc) return false;
  return SetFieldText(block, text);
}

}  // namespace kestrin
