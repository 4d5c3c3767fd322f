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
#include "engine/core/log_flood.h"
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

// What the mailer writes to its standard error that the engine keeps: its last line, with the
// server's reply; a mailer that writes more is not held up (the pipe does not block it), and only
// what fits is read.
constexpr size_t kMailerOutputBytes = 16384;
constexpr size_t kReasonBytes = 160;  // so that a log line holds it whole
constexpr char kMailerLinePrefix[] = "dunsk: ";

// The mailers started and not yet reaped, each with the read end of its standard error, and the
// ends of followed mailers that were not asked about yet. Guarded by MailLock.
struct RunningMailer {
  pid_t pid;
  bool followed;
  std::string argumentName;  // the argument file's name in Tmp
  platform::UniqueFd output;
};
std::vector<RunningMailer> runningMailers;
struct EndedMailer {
  pid_t pid;
  MailEnd end;
};
std::vector<EndedMailer> endedFollowedMailers;

void LogFailure(std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(kLogWarning, kFunctionNumber, text, messageNumber, kFunctionName);
}

// The notices' mails are nobody's to follow; the log says when one did not go out. A server that
// refuses every mail fails each of them: five lines at once, then one a minute.
LogFloodGate& NotSentGate() {
  static LogFloodGate gate(kFunctionNumber, u"0006", kFunctionName,
                           u" Mails not sent: %d more since the last line", 5);
  return gate;
}

// Why the mailer did not send its mail: its last line ("dunsk: <reason>", with the server's
// reply), which the engine's log then carries, else its exit status. The line is the mailer's,
// but the reply in it is the server's words: control characters are blanked and it is cut short.
std::string EndReason(int outputFd, int status) {
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(outputFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    if (output.size() > kMailerOutputBytes) output.erase(0, output.size() - kMailerOutputBytes);
  }
  std::string reason;
  size_t end = output.size();
  while (end > 0) {
    const size_t start = output.rfind('\n', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string_view line(output.data() + from, end - from);
    if (line.starts_with(kMailerLinePrefix)) {
      reason = line.substr(sizeof kMailerLinePrefix - 1);
      break;
    }
    if (start == std::string::npos) break;
    end = start;
  }
  for (char& c : reason) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  if (reason.size() > kReasonBytes) reason = reason.substr(0, kReasonBytes) + "...";
  if (reason.empty()) reason = "the mailer ended with status " + std::to_string(status);
  return reason;
}

// A mailer that ended: a followed one keeps its end for MailEnded, another one's failure is
// logged.
void MailerEnded(RunningMailer& mailer, int status) {
  MailEnd end{status, status == 0 ? std::string() : EndReason(mailer.output.Get(), status)};
  if (mailer.followed) {
    endedFollowedMailers.push_back({mailer.pid, std::move(end)});
  } else if (status != 0) {
    NotSentGate().Log(kLogWarning, u" mail not sent (" +
                                       platform::Utf8ToUtf16(mailer.argumentName) + u"): " +
                                       platform::Utf8ToUtf16(end.reason));
  }
}

void ReapLocked() {
  std::erase_if(runningMailers, [](RunningMailer& mailer) {
    int status = 0;
    if (!platform::ProcessEnded(mailer.pid, status)) return false;
    MailerEnded(mailer, status);
    return true;
  });
}

// A pipe for the mailer's standard error: the engine's end closes at exec and never blocks a
// read, the mailer's end never blocks a write.
bool OutputPipe(platform::UniqueFd& readEnd, platform::UniqueFd& writeEnd) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  readEnd.Reset(ends[0]);
  writeEnd.Reset(ends[1]);
  return true;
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
  platform::UniqueFd output, outputWriter;
  platform::SpawnOptions options;
  options.newSession = true;
  // Without a pipe the mailer still sends; only its reason for a failure is not heard.
  if (OutputPipe(output, outputWriter)) options.stderrFd = outputWriter.Get();
  pid_t pid = -1;
  error = platform::ProcessSpawn({mailer, "-CD", path}, options, pid);
  outputWriter.Reset();
  if (error != platform::kErrorSuccess) {
    LogFailure(u" mail not sent: the mailer cannot be started (" + platform::Utf8ToUtf16(mailer) +
                   u", error " + platform::Utf8ToUtf16(std::to_string(error)) + u")",
               u"0005");
    return MailSendResult::kFailed;
  }
  std::string folder, argumentName;
  platform::PathSplit(path, folder, argumentName);
  runningMailers.push_back({pid, followed != nullptr, argumentName, std::move(output)});
  if (followed != nullptr) *followed = pid;
  return MailSendResult::kStarted;
}

bool MailEnded(pid_t mailer, MailEnd& end) {
  std::lock_guard lock(MailLock);
  ReapLocked();
  for (auto ended = endedFollowedMailers.begin(); ended != endedFollowedMailers.end(); ++ended) {
    if (ended->pid != mailer) continue;
    end = std::move(ended->end);
    endedFollowedMailers.erase(ended);
    return true;
  }
  for (const RunningMailer& running : runningMailers) {
    if (running.pid == mailer) return false;
  }
  end = {-1, "the mailer was not followed"};
  return true;
}

bool MailEnded(pid_t mailer, int& status) {
  MailEnd end;
  if (!MailEnded(mailer, end)) return false;
  status = end.status;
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
  for (RunningMailer& mailer : runningMailers)
    MailerEnded(mailer, platform::ProcessWait(mailer.pid));
  runningMailers.clear();
}

void MailChildrenReap() {
  std::lock_guard lock(MailLock);
  ReapLocked();
}

}  // namespace kestrin
