#include "engine/report/mail_send.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/mail_env.h"
#include "common/mailer_config.h"
#include "common/path_arg.h"
#include "common/settings_files.h"
#include "common/text_field.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/report/mail_text.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"
#include "platform/file.h"
#include "platform/process_spawn.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {

std::mutex MailLock;

namespace {

constexpr char16_t kFunctionNumber[] = u"1117";
constexpr char16_t kFunctionName[] = u"MailSend";
constexpr char kMailerName[] = "dunsk";
constexpr uint32_t kMaxPort = 65535;
// Argument files are readable by the group (an administrator may look at one) but writable by
// their owner alone, so nobody can change a mail between the engine and the mailer.
constexpr mode_t kArgumentFileMode = 0640;
// Names tried before a mail gives up: more files than a day of mails leaves in Tmp.
constexpr int kNameTries = 100000;

// The mailers started and not yet reaped, and the end statuses of followed mailers that ended
// and were not asked about yet. Guarded by MailLock.
struct RunningMailer {
  pid_t pid;
  bool followed;
};
std::vector<RunningMailer> runningMailers;
struct EndedMailer {
  pid_t pid;
  int status;
};
std::vector<EndedMailer> endedFollowedMailers;

void LogFailure(std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(kLogWarning, kFunctionNumber, text, messageNumber, kFunctionName);
}

void ReapLocked() {
  std::erase_if(runningMailers, [](const RunningMailer& mailer) {
    int status = 0;
    if (!platform::ProcessEnded(mailer.pid, status)) return false;
    if (mailer.followed) endedFollowedMailers.push_back({mailer.pid, status});
    return true;
  });
}

// Opens Tmp for creating files in it. A Tmp that users outside the group may enter or change is
// closed to them when the engine owns it; one that it cannot close is refused.
bool TmpOpen(const std::string& tmp, platform::UniqueFd& folder) {
  platform::UniqueFd path;
  if (platform::SharedFolderOpenNoLink(tmp, path) != platform::kErrorSuccess) {
    LogFailure(u" mail not sent: the Tmp folder cannot be opened: " + platform::Utf8ToUtf16(tmp),
               u"0001");
    return false;
  }
  folder.Reset(::openat(path.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!folder || ::fstat(folder.Get(), &st) != 0) {
    LogFailure(u" mail not sent: the Tmp folder cannot be opened: " + platform::Utf8ToUtf16(tmp),
               u"0001");
    return false;
  }
  if ((st.st_mode & 007) == 0) return true;
  if (st.st_uid == ::geteuid() && ::fchmod(folder.Get(), st.st_mode & 07770) == 0) {
    LogFailure(u" the Tmp folder was open to all users and is closed to them now: " +
                   platform::Utf8ToUtf16(tmp),
               u"0002");
    return true;
  }
  LogFailure(u" mail not sent: the Tmp folder is open to all users: " + platform::Utf8ToUtf16(tmp),
             u"0003");
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Creates a new argument file in Tmp and writes the mail into it; its path in `path`.
bool ArgumentFileWrite(std::string_view baseName, const std::string& text, std::string& path) {
  std::string tmp;
  if (!PathArg(Folders.tmp).ToUtf8(tmp)) {
    LogFailure(u" mail not sent: the Tmp folder cannot be opened: " + Folders.tmp, u"0001");
    return false;
  }
  platform::UniqueFd folder;
  if (!TmpOpen(tmp, folder)) return false;
  // The first free number: a day of mails of one kind leaves a few hundred files at most, and Tmp
  // is emptied daily.
  for (int number = 1; number <= kNameTries; ++number) {
    const std::string name = std::string(baseName) + "-" + std::to_string(number) + ".ini";
    path = tmp + "/" + name;
    platform::UniqueFd file;
    const uint32_t error = platform::FileOpenAt(folder.Get(), name, O_WRONLY | O_CREAT | O_EXCL,
                                                kArgumentFileMode, path, file);
    if (error == platform::kErrorFileExists) continue;
    if (error != platform::kErrorSuccess) break;
    platform::PolicyApplyToFd(file.Get(), kArgumentFileMode);
    if (WriteAll(file.Get(), text)) return true;
    break;
  }
  LogFailure(
      u" mail not sent: its argument file cannot be written in " + platform::Utf8ToUtf16(tmp),
      u"0004");
  return false;
}

}  // namespace

std::string MailerPath() {
  std::string configured = MailerConfigValue(kValueMailer);
  if (!configured.empty()) return configured;
  const std::string beside = platform::ProgramBesideSelf(kMailerName);
  if (!beside.empty() && ::access(beside.c_str(), X_OK) == 0) return beside;
  return std::string(KESTRIN_LIBEXEC_DIR "/") + kMailerName;
}

MailSendResult MailSend(std::string_view baseName, const MailContent& content, pid_t* followed) {
  std::lock_guard lock(MailLock);
  ReapLocked();

  MailEnvRecord settings;
  uint32_t error = 0;
  const std::u16string envPath = SettingsFilePath(PathArg(Folders.install), kMailEnvFileName);
  if (MailEnvRead(PathArg(envPath), settings, &error) != 0) return MailSendResult::kNoSettings;

  MailArgument mail;
  mail.trace = content.trace;
  mail.server = FieldText(settings.smtpServer);
  mail.port = settings.smtpPort;
  const CcBccAddresses copies = CcBccParse(FieldText(settings.ccBcc));
  mail.sender = content.sender.empty() ? std::string(FieldText(settings.sender)) : content.sender;
  mail.recipient =
      content.recipient.empty() ? std::string(FieldText(settings.recipient)) : content.recipient;
  mail.cc = content.cc.empty() ? copies.cc : content.cc;
  mail.bcc = content.bcc.empty() ? copies.bcc : content.bcc;
  if (mail.port < 1 || mail.port > kMaxPort || MailLineField(mail.server).empty() ||
      MailLineField(mail.sender).empty() || MailLineField(mail.recipient).empty()) {
    return MailSendResult::kNoSettings;
  }
  mail.subject = content.subject;
  mail.body = MailBodyFinish(content.body);
  for (const std::string& path : content.attachments) {
    mail.attachments.push_back(platform::Utf8ToCp932(path));
  }

  std::string path;
  if (!ArgumentFileWrite(baseName, MailArgumentText(mail), path)) return MailSendResult::kFailed;
  const std::string mailer = MailerPath();
  platform::SpawnOptions options;
  options.newSession = true;
  pid_t pid = -1;
  error = platform::ProcessSpawn({mailer, "-CD", path}, options, pid);
  if (error != platform::kErrorSuccess) {
    LogFailure(u" mail not sent: the mailer cannot be started (" + platform::Utf8ToUtf16(mailer) +
                   u", error " + platform::Utf8ToUtf16(std::to_string(error)) + u")",
               u"0005");
    return MailSendResult::kFailed;
  }
  runningMailers.push_back({pid, followed != nullptr});
  if (followed != nullptr) *followed = pid;
  return MailSendResult::kStarted;
}

bool MailEnded(pid_t mailer, int& status) {
  std::lock_guard lock(MailLock);
  ReapLocked();
  for (auto ended = endedFollowedMailers.begin(); ended != endedFollowedMailers.end(); ++ended) {
    if (ended->pid != mailer) continue;
    status = ended->status;
    endedFollowedMailers.erase(ended);
    return true;
  }
  for (const RunningMailer& running : runningMailers) {
    if (running.pid == mailer) return false;
  }
  status = -1;
  return true;
}

bool MailStop(pid_t mailer) {
  std::lock_guard lock(MailLock);
  // An unreaped child keeps its id, so the signal reaches no other process.
  const auto running = std::find_if(runningMailers.begin(), runningMailers.end(),
                                    [mailer](const RunningMailer& m) { return m.pid == mailer; });
  if (running == runningMailers.end()) return false;
  ::kill(mailer, SIGKILL);
  platform::ProcessWait(mailer);
  runningMailers.erase(running);
  return true;
}

void MailChildrenWait() {
  std::lock_guard lock(MailLock);
  for (const RunningMailer& mailer : runningMailers) {
    const int status = platform::ProcessWait(mailer.pid);
    if (mailer.followed) endedFollowedMailers.push_back({mailer.pid, status});
  }
  runningMailers.clear();
}

void MailChildrenReap() {
  std::lock_guard lock(MailLock);
  ReapLocked();
}

}  // namespace kestrin
