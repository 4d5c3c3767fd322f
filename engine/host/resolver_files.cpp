#include "engine/host/resolver_files.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>

#include "platform/shared_path.h"
#include "platform/unique_fd.h"

namespace kestrin {
namespace {

// Files larger than this are not resolver or lease files; reading stops there.
constexpr size_t kMaxFileBytes = 1 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits at blanks and commas.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (IsBlank(text[i]) || text[i] == ',')) ++i;
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != ',') ++end;
    if (end > i) words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string_view Unquote(std::string_view text) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

void AddAddresses(std::vector<uint32_t>& out, std::string_view list) {
  for (std::string_view word : Words(list)) {
    const uint32_t address = Ipv4TextToNet(word);
    if (address != 0) out.push_back(address);
  }
}

// Reads the start of a regular file. The name (often a link into /run) is reached once without
// opening what it leads to, and only a regular file is then read, through that very file: a FIFO
// or a device there is never opened.
bool ReadSmallFile(const std::string& path, std::string& out) {
  const platform::UniqueFd reached(::open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat st {};
  if (!reached || ::fstat(reached.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const platform::UniqueFd fd = platform::ReachedFileOpen(reached.Get(), st);
  if (!fd) return false;
  out.assign(kMaxFileBytes, '\0');
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd.Get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

// The lines of text, each without its line end.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The KEY=VALUE form of systemd-networkd and NetworkManager's internal client.
DhcpLease KeyValueLeaseParse(std::string_view text, std::string_view fileName) {
  DhcpLease lease;
  if (!fileName.empty() &&
      std::all_of(fileName.begin(), fileName.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    uint64_t index = 0;
    for (char c : fileName) index = std::min<uint64_t>(index * 10 + uint64_t(c - '0'), UINT32_MAX);
    lease.interfaceIndex = static_cast<uint32_t>(index);
  } else if (fileName.size() > 6 && fileName.substr(fileName.size() - 6) == ".lease") {
    const std::string_view stem = fileName.substr(0, fileName.size() - 6);
    const size_t dash = stem.rfind('-');
    lease.interfaceName =
        std::string(dash == std::string_view::npos ? stem : stem.substr(dash + 1));
  }
  for (std::string_view line : Lines(text)) {
    line = Trim(line);
    const size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Unquote(line.substr(equals + 1));
    if (key == "SERVER_ADDRESS") {
      lease.serverNet = Ipv4TextToNet(value);
    } else if (key == "DNS") {
      AddAddresses(lease.nameserversNet, value);
    } else if (key == "DOMAINNAME") {
      lease.domain = std::string(value);
    }
  }
  return lease;
}

// The dhclient form: "lease { ... }" blocks of "option <name> <value>;" and "interface "x";".
std::vector<DhcpLease> DhclientLeaseParse(std::string_view text) {
  std::vector<DhcpLease> leases;
  size_t at = 0;
  while (true) {
    const size_t start = text.find("lease", at);
    if (start == std::string_view::npos) break;
    const size_t open = text.find('{', start);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open);
    const std::string_view body = text.substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    DhcpLease lease;
    size_t statementStart = 0;
    while (statementStart < body.size()) {
      size_t end = body.find(';', statementStart);
      if (end == std::string_view::npos) end = body.size();
      std::string_view statement = Trim(body.substr(statementStart, end - statementStart));
      statementStart = end + 1;
      if (statement.substr(0, 7) == "option ") statement = Trim(statement.substr(7));
      const size_t space = statement.find_first_of(" \t");
      if (space == std::string_view::npos) continue;
      const std::string_view name = statement.substr(0, space);
      const std::string_view value = Trim(statement.substr(space + 1));
      if (name == "interface") {
        lease.interfaceName = std::string(Unquote(value));
      } else if (name == "dhcp-server-identifier") {
        lease.serverNet = Ipv4TextToNet(value);
      } else if (name == "domain-name-servers") {
        AddAddresses(lease.nameserversNet, value);
      } else if (name == "domain-name") {
        lease.domain = std::string(Unquote(value));
      }
    }
    leases.push_back(std::move(lease));
    if (close == std::string_view::npos) break;
    at = close + 1;
  }
  return leases;
}

}  // namespace

uint32_t Ipv4TextToNet(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.size() > 15) return 0;
  char buffer[16] = {};
  text.copy(buffer, text.size());
  in_addr address{};
  return ::inet_pton(AF_INET, buffer, &address) == 1 ? address.s_addr : 0;
}

bool IsLoopbackNet(uint32_t addressNet) { return (ntohl(addressNet) >> 24) == 127; }

ResolverSettings ResolvConfParse(std::string_view text) {
  ResolverSettings settings;
  std::string search;
  for (std::string_view line : Lines(text)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() < 2 || words[0].front() == '#' || words[0].front() == ';') continue;
    if (words[0] == "nameserver") {
      const uint32_t address = Ipv4TextToNet(words[1]);
      if (address != 0) settings.nameservers.push_back(address);
    } else if (words[0] == "domain") {
      settings.domain = std::string(words[1]);
    } else if (words[0] == "search" && search.empty()) {
      search = std::string(words[1]);
    }
  }
  if (settings.domain.empty()) settings.domain = search;
  return settings;
}

std::vector<DhcpLease> DhcpLeaseParse(std::string_view text, std::string_view fileName) {
  if (text.find('{') != std::string_view::npos) return DhclientLeaseParse(text);
  DhcpLease lease = KeyValueLeaseParse(text, fileName);
  if (lease.interfaceIndex == 0 && lease.interfaceName.empty()) return {};
  return {std::move(lease)};
}

ResolverSettings ResolverSettingsRead(const std::vector<std::string>& files) {
  ResolverSettings first;
  bool haveFirst = false;
  for (const std::string& path : files) {
    std::string text;
    if (!ReadSmallFile(path, text)) continue;
    ResolverSettings settings = ResolvConfParse(text);
    if (std::any_of(settings.nameservers.begin(), settings.nameservers.end(),
                    [](uint32_t a) { return !IsLoopbackNet(a); })) {
      return settings;
    }
    if (!haveFirst) {
      first = std::move(settings);
      haveFirst = true;
    }
  }
  return first;
}

std::vector<DhcpLease> DhcpLeasesRead(const std::vector<std::string>& folders) {
  std::vector<DhcpLease> leases;
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      std::string text;
      if (!ReadSmallFile(path, text)) continue;
      for (DhcpLease& lease : DhcpLeaseParse(text, name)) leases.push_back(std::move(lease));
    }
  }
  return leases;
}

}  // namespace kestrin
