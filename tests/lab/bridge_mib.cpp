#include "tests/lab/bridge_mib.h"

#include <fcntl.h>
#include <linux/if_bridge.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/unique_fd.h"

namespace kestrin::lab {
namespace {

const Oid kBridgeAddress = {1, 3, 6, 1, 2, 1, 17, 1, 1, 0};
const Oid kBasePort = {1, 3, 6, 1, 2, 1, 17, 1, 4, 1, 1};
const Oid kBasePortIfIndex = {1, 3, 6, 1, 2, 1, 17, 1, 4, 1, 2};
const Oid kFdbAddress = {1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 1};
const Oid kFdbPort = {1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 2};

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// "02:4b:00:ff:00:01" -> "02 4b 00 ff 00 01", the hex form pass_persist takes for octets.
std::string OctetText(const uint8_t* bytes, size_t size) {
  std::string text;
  char hex[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
    text += hex;
  }
  return text;
}

Oid Join(const Oid& base, const std::vector<uint32_t>& index) {
  Oid oid = base;
  oid.insert(oid.end(), index.begin(), index.end());
  return oid;
}

void ReadPorts(const std::string& netRoot, const std::string& bridge, MibTable& table) {
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(netRoot + "/" + bridge + "/brif", ec)) {
    const std::string port = entry.path().filename().string();
    const std::string number = ReadLine(entry.path().string() + "/port_no");
    const std::string ifIndex = ReadLine(netRoot + "/" + port + "/ifindex");
    if (number.empty() || ifIndex.empty()) continue;
    const auto portNo = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 0));
    table[Join(kBasePort, {portNo})] = {"integer", std::to_string(portNo)};
    table[Join(kBasePortIfIndex, {portNo})] = {"integer", ifIndex};
  }
}

void ReadForwardingTable(const std::string& netRoot, const std::string& bridge, MibTable& table) {
  platform::UniqueFd fd(
      ::open((netRoot + "/" + bridge + "/brforward").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return;
  __fdb_entry entries[128];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), entries, sizeof entries);
    if (n <= 0) break;
    for (size_t i = 0; i < static_cast<size_t>(n) / sizeof entries[0]; ++i) {
      const __fdb_entry& e = entries[i];
      if (e.is_local) continue;
      const uint32_t port = static_cast<uint32_t>(e.port_hi) << 8 | e.port_no;
      const std::vector<uint32_t> index(e.mac_addr, e.mac_addr + 6);
      // One row per address, as the first entry of the database has it.
      table.try_emplace(Join(kFdbAddress, index), MibValue{"octet", OctetText(e.mac_addr, 6)});
      table.try_emplace(Join(kFdbPort, index), MibValue{"integer", std::to_string(port)});
    }
  }
}

bool ParseMac(const std::string& text, uint8_t* mac) {
  unsigned b[6];
  if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) !=
      6) {
    return false;
  }
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
  return true;
}

void Answer(std::ostream& out, const MibTable::const_iterator& it, const MibTable& table) {
  if (it == table.end()) {
    out << "NONE\n";
  } else {
    out << OidText(it->first) << "\n" << it->second.type << "\n" << it->second.value << "\n";
  }
}

}  // namespace

MibTable BridgeMibRead(const std::string& netRoot, const std::string& bridge) {
  MibTable table;
  uint8_t mac[6];
  if (!ParseMac(ReadLine(netRoot + "/" + bridge + "/address"), mac)) return table;
  table[kBridgeAddress] = {"octet", OctetText(mac, 6)};
  ReadPorts(netRoot, bridge, table);
  ReadForwardingTable(netRoot, bridge, table);
  return table;
}

bool ParseOid(const std::string& text, Oid& out) {
  out.clear();
  size_t at = text.empty() || text[0] != '.' ? 0 : 1;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at || end - at > 10) return false;
    const unsigned long value = std::strtoul(text.substr(at, end - at).c_str(), nullptr, 10);
    if (value > UINT32_MAX) return false;
    out.push_back(static_cast<uint32_t>(value));
    if (end == text.size()) break;
    if (text[end] != '.') return false;
    at = end + 1;
    if (at == text.size()) return false;
  }
  return !out.empty();
}

std::string OidText(const Oid& oid) {
  std::string text;
  for (uint32_t arc : oid) text += "." + std::to_string(arc);
  return text;
}

void PassPersistServe(std::istream& in, std::ostream& out, MibTable (*read)(const std::string&),
                      const std::string& argument, int maxAgeMs) {
  using Clock = std::chrono::steady_clock;
  MibTable table;
  Clock::time_point readAt{};
  bool fresh = false;
  auto readLine = [&in](std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  std::string command;
  while (readLine(command)) {
    if (command == "PING") {
      out << "PONG\n" << std::flush;
      continue;
    }
    std::string oidText;
    if (!readLine(oidText)) break;
    if (command == "set") {
      std::string ignoredValue;
      readLine(ignoredValue);
      out << "not-writable\n" << std::flush;
      continue;
    }
    Oid oid;
    if ((command != "get" && command != "getnext") || !ParseOid(oidText, oid)) {
      out << "NONE\n" << std::flush;
      continue;
    }
    const auto now = Clock::now();
    if (!fresh || now - readAt > std::chrono::milliseconds(maxAgeMs)) {
      table = read(argument);
      readAt = now;
      fresh = true;
    }
    Answer(out, command == "get" ? table.find(oid) : table.upper_bound(oid), table);
    out << std::flush;
  }
}

}  // namespace kestrin::lab
