#include "tools/dunsk/dunsk_run.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "common/mail_env.h"
#include "common/mailer_config.h"
#include "common/path_arg.h"
#include "common/registry_folders.h"
#include "common/settings_files.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "tools/dunsk/argument_file.h"
#include "tools/dunsk/mail_message.h"
#include "tools/dunsk/smtp_send.h"
#include "tools/dunsk/trace_log.h"

namespace kestrin::dunsk {
namespace {

// Attachments larger than this are refused: the engine's reports are far smaller, and a mail
// server refuses such a message anyway.
constexpr size_t kMaxAttachmentBytes = 20u << 20;

struct Run {
  std::string argumentPath;
  std::string folder;  // the argument file's folder
  platform::UniqueFd folderFd;
  TraceEntry trace;
  std::string traceName = kDefaultTraceName;
};

// Reads an open file whole, up to `limit` bytes; false when it is larger or cannot be read.
bool ReadAll(int fd, size_t limit, std::string& out) {
  out.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (out.size() + static_cast<size_t>(n) > limit) return false;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// Opens a name of the argument file's folder: a regular file of a single name, never a link,
// owned by this process's user; with `ownerOnlyWrites`, also writable by nobody else.
std::string OpenOwnFile(const Run& run, const std::string& name, bool ownerOnlyWrites, size_t limit,
                        std::string& bytes) {
  platform::UniqueFd fd;
  struct stat st {};
  const std::string path = run.folder + "/" + name;
  const uint32_t error = platform::FileOpenAt(run.folderFd.Get(), name, O_RDONLY, 0, path, fd, &st);
  if (error == platform::kErrorFileNotFound) return "missing: " + path;
  if (error != platform::kErrorSuccess) return "refused (not a plain file): " + path;
  if (st.st_uid != ::geteuid()) return "refused (owned by another user): " + path;
  if (ownerOnlyWrites && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "refused (others may change it): " + path;
  }
  if (!ReadAll(fd.Get(), limit, bytes)) return "cannot be read or too large: " + path;
  return {};
}

std::string UniqueText() {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto now = static_cast<uint64_t>(std::time(nullptr));
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(now >> i);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%lld.%d.%02x%02x%02x%02x%02x%02x%02x%02x",
                static_cast<long long>(std::time(nullptr)), static_cast<int>(::getpid()), random[0],
                random[1], random[2], random[3], random[4], random[5], random[6], random[7]);
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host(name);
  for (char& c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '.' || c == '-')) c = '-';
  }
  return host;
}

const char* TlsName(TlsMode mode) {
  switch (mode) {
    case TlsMode::kStartTls:
      return "starttls";
    case TlsMode::kImplicit:
      return "tls";
    default:
      return "none";
  }
}

const char* AuthName(AuthMechanism auth) {
  switch (auth) {
    case AuthMechanism::kCramMd5:
      return "cram-md5";
    case AuthMechanism::kPlain:
      return "plain";
    case AuthMechanism::kLogin:
      return "login";
    default:
      return "none";
  }
}

// The trace line goes next to the engine's logs, else beside the argument file.
void TraceWrite(const Run& run, const RegistryFolders& folders) {
  std::string logFolder = platform::Utf16ToUtf8(folders.applicationLog);
  if (logFolder.empty()) logFolder = run.folder;
  const std::string name = TraceFileName(run.traceName, run.trace.when);
  if (!TraceAppend(logFolder, name, TraceLine(run.trace))) {
    std::fprintf(stderr, "dunsk: the trace %s/%s cannot be written\n", logFolder.c_str(),
                 name.c_str());
  }
}

int Fail(Run& run, const RegistryFolders& folders, int status, std::string reason) {
  run.trace.sent = false;
  run.trace.reason = std::move(reason);
  std::fprintf(stderr, "dunsk: %s\n", run.trace.reason.c_str());
  TraceWrite(run, folders);
  return status;
}

std::string AddressesOf(const std::vector<std::string>& lines, std::vector<MailAddress>& out,
                        const char* what) {
  for (const std::string& line : lines) {
    if (std::string reason = AddressListParse(line, out); !reason.empty()) {
      return std::string(what) + ": " + reason;
    }
  }
  return {};
}

}  // namespace

int DunskMain(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "-CD") {
    std::fprintf(stderr, "usage: dunsk -CD <argument file>\n");
    return kExitUsage;
  }
  Run run;
  run.trace.when = std::time(nullptr);
  run.argumentPath = argv[2];
  if (run.argumentPath.size() >= 2 && run.argumentPath.front() == '"' &&
      run.argumentPath.back() == '"') {
    run.argumentPath = run.argumentPath.substr(1, run.argumentPath.size() - 2);
  }
  RegistryFolders folders;
  RegistryFoldersRead(folders);

  std::string name;
  if (!platform::PathSplit(run.argumentPath, run.folder, name)) {
    return Fail(run, folders, kExitArguments, "not a file name: " + run.argumentPath);
  }
  run.trace.argumentFile = name;
  if (platform::SharedFolderOpen(run.folder, run.folderFd) != platform::kErrorSuccess) {
    return Fail(run, folders, kExitArguments, "the folder cannot be opened: " + run.folder);
  }

  // The argument file.
  std::string bytes;
  if (std::string reason = OpenOwnFile(run, name, true, kMaxArgumentFileBytes, bytes);
      !reason.empty()) {
    return Fail(run, folders, kExitArguments, "argument file " + reason);
  }
  MailArguments arguments;
  if (std::string reason = ArgumentFileParse(bytes, arguments); !reason.empty()) {
    return Fail(run, folders, kExitArguments, reason);
  }
  if (!arguments.traceName.empty()) run.traceName = platform::Cp932ToUtf8(arguments.traceName);
  run.trace.subject = platform::Cp932ToUtf8(arguments.subject);
  run.trace.server = arguments.server + ":" + std::to_string(arguments.port);
  run.trace.bcc = 0;

  // Addresses.
  MailParts parts;
  std::vector<MailAddress> senders, bcc;
  std::string reason = AddressListParse(arguments.sender, senders);
  if (reason.empty() && senders.size() != 1) reason = "not one address";
  if (!reason.empty()) return Fail(run, folders, kExitArguments, "sender: " + reason);
  parts.from = senders.front();
  run.trace.from = parts.from.address;
  struct AddressField {
    const std::vector<std::string>* lines;
    std::vector<MailAddress>* list;
    const char* what;
  };
  const AddressField fields[] = {{&arguments.to, &parts.to, "recipient"},
                                 {&arguments.cc, &parts.cc, "CC"},
                                 {&arguments.bcc, &bcc, "BCC"}};
  for (const AddressField& field : fields) {
    if (reason = AddressesOf(*field.lines, *field.list, field.what); !reason.empty()) {
      return Fail(run, folders, kExitArguments, reason);
    }
  }
  if (parts.to.empty()) return Fail(run, folders, kExitArguments, "no recipient address");
  run.trace.to = parts.to.size();
  run.trace.cc = parts.cc.size();
  run.trace.bcc = bcc.size();

  // Attachments: only files of the argument file's own folder.
  for (const std::string& sjisPath : arguments.attachments) {
    const std::string path = platform::Cp932ToUtf8(sjisPath);
    std::string folder, fileName;
    if (!platform::PathSplit(path, folder, fileName) || folder != run.folder) {
      return Fail(run, folders, kExitArguments, "attachment outside " + run.folder + ": " + path);
    }
    MailAttachment attachment;
    attachment.fileName = fileName;
    if (reason = OpenOwnFile(run, fileName, false, kMaxAttachmentBytes, attachment.bytes);
        !reason.empty()) {
      return Fail(run, folders, kExitArguments, "attachment " + reason);
    }
    parts.attachments.push_back(std::move(attachment));
  }
  run.trace.files = parts.attachments.size();

  // Settings.
  MailEnvRecord env;
  uint32_t error = 0;
  const std::u16string envPath = SettingsFilePath(PathArg(folders.install), kMailEnvFileName);
  if (folders.install.empty() || MailEnvRead(PathArg(envPath), env, &error) != 0) {
    return Fail(run, folders, kExitSettings, "alert_env.ctl cannot be read");
  }
  const SendSettings settings =
      SendSettingsFrom(env, arguments.server, arguments.port, MailerConfigValue(kValueMailCaFile));
  run.trace.server = arguments.server + ":" + std::to_string(settings.smtp.port);
  run.trace.tls = TlsName(settings.smtp.tls);
  run.trace.auth = AuthName(settings.smtp.auth);
  if (!settings.caFile.empty() && ::access(settings.caFile.c_str(), R_OK) != 0) {
    return Fail(run, folders, kExitSettings, "the CA file cannot be read: " + settings.caFile);
  }

  parts.subject = run.trace.subject;
  parts.body = platform::Cp932ToUtf8(arguments.body);
  parts.date = run.trace.when;
  parts.messageIdDomain = HostName();
  parts.uniqueText = UniqueText();
  std::vector<std::string> recipients;
  for (const auto* list : {&parts.to, &parts.cc, &bcc}) {
    for (const MailAddress& address : *list) recipients.push_back(address.address);
  }
  reason = SmtpSend(settings, parts.from.address, recipients, MailMessageBuild(parts));
  if (!reason.empty()) return Fail(run, folders, kExitNotSent, reason);
  run.trace.sent = true;
  TraceWrite(run, folders);
  return kExitSent;
}

}  // namespace kestrin::dunsk
