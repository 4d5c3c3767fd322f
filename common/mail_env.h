#pragma once
// alert_env.ctl in the installation folder: the mail environment (SMTP and POP3 servers, their
// accounts, ports and options, sender, recipient and the CC/BCC block). The passwords are stored
// as the mailer needs them, so the file is written without rights for others and its contents
// never go to a log.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)
struct MailEnvRecord {
  char smtpServer[48];  // texts hold at most 46 bytes
  char smtpUser[48];
  char smtpPassword[48];
  char pop3Server[48];
  char pop3User[48];
  char pop3Password[48];
  uint32_t smtpPort;  // 1..65534
  uint32_t smtpSslPort;
  uint32_t pop3Port;
  uint32_t pop3SslPort;
  uint8_t smtpAuth;       // 1 yes, 0 no
  uint8_t authType;       // 1 "AUTH CRAM-MD5", 2 "AUTH PLAIN", 3 "AUTH-LOGIN"
  uint8_t smtpSsl;        // 1 / 0
  uint8_t sslType;        // 1 "SSLv2/v3", 2 "TLS"
  uint8_t popBeforeSmtp;  // 1 / 0; 308..310 are 0 unless usesPop3 is 1
  uint8_t apop;
  uint8_t pop3Ssl;
  uint8_t usesPop3;  // a POP3 server is used: 1 / 0
  uint8_t keptAsRead[64];
  char sender[48];
  char recipient[48];
  char ccBcc[8208];  // "$1$," CC addresses, "$2$," BCC addresses, "$9$,"; NUL-terminated
};
#pragma pack(pop)

static_assert(sizeof(MailEnvRecord) == 8680);
static_assert(offsetof(MailEnvRecord, smtpPassword) == 96);
static_assert(offsetof(MailEnvRecord, pop3Server) == 144);
static_assert(offsetof(MailEnvRecord, pop3Password) == 240);
static_assert(offsetof(MailEnvRecord, smtpPort) == 288);
static_assert(offsetof(MailEnvRecord, smtpSslPort) == 292);
static_assert(offsetof(MailEnvRecord, pop3Port) == 296);
static_assert(offsetof(MailEnvRecord, pop3SslPort) == 300);
static_assert(offsetof(MailEnvRecord, smtpAuth) == 304);
static_assert(offsetof(MailEnvRecord, authType) == 305);
static_assert(offsetof(MailEnvRecord, sslType) == 307);
static_assert(offsetof(MailEnvRecord, popBeforeSmtp) == 308);
static_assert(offsetof(MailEnvRecord, usesPop3) == 311);
static_assert(offsetof(MailEnvRecord, keptAsRead) == 312);
static_assert(offsetof(MailEnvRecord, sender) == 376);
static_assert(offsetof(MailEnvRecord, recipient) == 424);
static_assert(offsetof(MailEnvRecord, ccBcc) == 472);

// The part before the CC/BCC block: what the first start writes.
inline constexpr uint32_t kMailEnvHeadSize = 472;
// The least a file must hold to be read at all.
inline constexpr uint32_t kMailEnvMinSize = 2;
inline constexpr size_t kMailEnvMaxText = 46;

// All zero but ports 25, 465, 110, 995, authentication type 1 and SSL type 1.
MailEnvRecord MailEnvDefaults();

// Writes the first-start file: the first 472 bytes of MailEnvDefaults().
int MailEnvWriteDefaults(const PathArg& path, uint32_t* errOut);

// Writes the first-start file when the file is missing or too short to be read (MailEnvRead). A
// file that MailEnvRead takes is kept whatever it holds (an empty SMTP server is a valid setting,
// and a file cut inside its head still holds the settings the mails use), and so is one that
// cannot be read for any other reason. Returns 1 when it wrote, 0 when it kept the file, or a
// negative code.
int MailEnvEnsureDefaults(const PathArg& path, uint32_t* errOut);

// Reads the file. A file of 2 bytes or more fills the record with what it holds (every field past
// its end empty, a text cut by the end as far as it goes, the CC/BCC block always terminated)
// and gives 0; a shorter file gives -53 and leaves the record untouched; a missing one -46.
int MailEnvRead(const PathArg& path, MailEnvRecord& record, uint32_t* errOut);

// Writes the record whole. The POP3 options (bytes 308..310) are written 0 unless a POP3 server
// is used.
int MailEnvWrite(const PathArg& path, const MailEnvRecord& record, uint32_t* errOut);

// The CC and BCC addresses of the block.
struct CcBccAddresses {
  std::string cc;
  std::string bcc;
};
CcBccAddresses CcBccParse(std::string_view block);
// Fills the block ("" when both are empty). Refuses (false, block untouched) texts that do not
// fit with the terminator, or that hold a mark or a NUL (the format has no escape).
bool CcBccBuild(const CcBccAddresses& addresses, char (&block)[8208]);

}  // namespace kestrin
