#include "tests/lab/lab_plan.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace kestrin::lab {
namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kMaxSwitches = 36;  // one tag digit each
constexpr size_t kMaxHostsPerSwitch = 9999;
constexpr size_t kMaxBridgePorts = 1000;  // a Linux bridge takes at most 1,024 ports

std::string Base36(uint64_t value, size_t width) {
  std::string text(width, '0');
  for (size_t i = width; i-- > 0; value /= 36) text[i] = kDigits[value % 36];
  return text;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("lab: " + what); }

bool InLabRange(uint32_t address) { return address >= kLabRangeFirst && address <= kLabRangeLast; }

// A usable host address of the subnet: inside it and neither its network nor its broadcast.
void CheckSubnetAddress(const SwitchPlan& plan, uint32_t address, const std::string& what) {
  const uint32_t mask = plan.prefixLength == 0 ? 0 : ~0u << (32 - plan.prefixLength);
  if (!InLabRange(address)) Fail(what + " " + AddressText(address) + " is outside 198.18.0.0/15");
  if ((address & mask) != plan.network) {
    Fail(what + " " + AddressText(address) + " is outside its switch's subnet");
  }
  if (address == plan.network || address == (plan.network | ~mask)) {
    Fail(what + " " + AddressText(address) + " is the subnet's network or broadcast address");
  }
}

MacAddress MakeMac(size_t switchIndex, uint8_t kind, size_t number) {
  // Locally administered unicast addresses: 02:4b, the switch, a kind byte, a 16-bit number.
  return {0x02,
          0x4b,
          static_cast<uint8_t>(switchIndex),
          kind,
          static_cast<uint8_t>(number >> 8),
          static_cast<uint8_t>(number)};
}

constexpr uint8_t kHostMac = 0x00;
constexpr uint8_t kEngineMac = 0xee;
constexpr uint8_t kBridgeMac = 0xff;

}  // namespace

uint32_t ParseAddress(const std::string& text) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) Fail("not an IPv4 address: " + text);
  return ntohl(parsed.s_addr);
}

std::string AddressText(uint32_t hostOrder) {
  in_addr value{htonl(hostOrder)};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

std::string NewLabTag() {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 36; ++attempt) {
    const std::string tag =
        Base36(static_cast<uint64_t>(::getpid()), 5) + kDigits[counter.fetch_add(1) % 36];
    // A lab that a killed process of the same id left behind keeps its names until its reaper
    // has run; never reuse them.
    std::error_code ec;
    bool used = false;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ec)) {
      used = used || entry.path().filename().string().rfind("k" + tag, 0) == 0;
    }
    if (!used) return tag;
  }
  Fail("no free lab tag for this process");
}

HostSpec Host(const std::string& address, bool answersPing) {
  HostSpec host;
  host.address = address;
  host.answersPing = answersPing;
  return host;
}

std::vector<HostSpec> HostRange(const std::string& first, int count) {
  std::vector<HostSpec> hosts;
  const uint32_t start = ParseAddress(first);
  for (int i = 0; i < count; ++i)
    hosts.push_back(Host(AddressText(start + static_cast<uint32_t>(i))));
  return hosts;
}

void PlanLab(const LabSpec& spec, const std::string& tag, std::string& engineNamespace,
             std::vector<SwitchPlan>& plans, std::vector<LabSwitch>& switches,
             std::vector<LabHost>& hosts) {
  if (spec.switches.empty()) Fail("a lab needs at least one switch");
  if (spec.switches.size() > kMaxSwitches) Fail("at most 36 switches");
  engineNamespace = "k" + tag + "en";
  std::set<uint32_t> used;
  auto take = [&](uint32_t address, const std::string& what) {
    if (!used.insert(address).second) Fail(what + " " + AddressText(address) + " is used twice");
  };

  for (size_t s = 0; s < spec.switches.size(); ++s) {
    const SwitchSpec& in = spec.switches[s];
    const std::string where = "switch " + std::to_string(s);
    SwitchPlan plan;
    plan.names.prefix = "k" + tag + kDigits[s];

    const size_t slash = in.subnet.find('/');
    if (slash == std::string::npos) Fail(where + ": subnet " + in.subnet + " has no prefix length");
    const std::string lengthText = in.subnet.substr(slash + 1);
    if (lengthText.empty() || lengthText.size() > 2 ||
        lengthText.find_first_not_of("0123456789") != std::string::npos) {
      Fail(where + ": bad prefix length in " + in.subnet);
    }
    plan.prefixLength = std::stoi(lengthText);
    if (plan.prefixLength < 15 || plan.prefixLength > 30) {
      Fail(where + ": prefix length must be 15..30 in " + in.subnet);
    }
    const uint32_t mask = ~0u << (32 - plan.prefixLength);
    plan.network = ParseAddress(in.subnet.substr(0, slash)) & mask;
    if (!InLabRange(plan.network) || !InLabRange(plan.network | ~mask)) {
      Fail(where + ": subnet " + in.subnet + " is outside 198.18.0.0/15");
    }
    if (in.uplinkTo >= static_cast<int>(s)) Fail(where + ": uplinkTo must name an earlier switch");
    if (!in.engineLink && in.uplinkTo < 0)
      Fail(where + ": unreachable without engine link or uplink");
    if (in.hosts.size() > kMaxHostsPerSwitch ||
        (!in.sharedHostNamespace && in.hosts.size() > kMaxBridgePorts)) {
      Fail(where + ": too many hosts (use sharedHostNamespace for large counts)");
    }
    if (in.sharedHostNamespace && !in.hosts.empty()) {
      plan.sharedNamespace = "k" + tag + "m" + kDigits[s];
    }

    LabSwitch sw;
    sw.namespaceName = "k" + tag + "s" + kDigits[s];
    sw.bridgeName = plan.names.Bridge();
    const uint32_t address = in.address.empty() ? plan.network + 2 : ParseAddress(in.address);
    CheckSubnetAddress(plan, address, where + ": address");
    take(address, where + ": address");
    sw.address = AddressText(address);
    sw.prefixLength = plan.prefixLength;
    sw.bridgeMac = MakeMac(s, kBridgeMac, 1);
    if (in.snmp) sw.community = in.snmp->community;
    if (in.engineLink) {
      const uint32_t engine =
          in.engineAddress.empty() ? plan.network + 1 : ParseAddress(in.engineAddress);
      CheckSubnetAddress(plan, engine, where + ": engine address");
      take(engine, where + ": engine address");
      sw.engineAddress = AddressText(engine);
      sw.engineInterface = plan.names.EngineSide();
      sw.engineMac = MakeMac(s, kEngineMac, 1);
    }

    for (size_t h = 0; h < in.hosts.size(); ++h) {
      const HostSpec& hostIn = in.hosts[h];
      const std::string what = where + ": host " + std::to_string(h);
      if (in.sharedHostNamespace && !hostIn.answersPing) {
        Fail(what + ": a host that ignores pings needs a namespace of its own");
      }
      LabHost host;
      host.switchIndex = static_cast<int>(s);
      host.addressValue = ParseAddress(hostIn.address);
      CheckSubnetAddress(plan, host.addressValue, what);
      take(host.addressValue, what);
      host.address = AddressText(host.addressValue);
      host.mac = MakeMac(s, kHostMac, h + 1);
      host.answersPing = hostIn.answersPing;
      if (in.sharedHostNamespace) {
        host.namespaceName = plan.sharedNamespace;
        host.interfaceName = plan.names.Macvlan(h);
      } else {
        host.namespaceName = "k" + tag + "h" + kDigits[s] + "x" + std::to_string(h);
        host.interfaceName = plan.names.HostSide(h);
      }
      hosts.push_back(host);
    }
    switches.push_back(sw);
    plans.push_back(plan);
  }
}

}  // namespace kestrin::lab
