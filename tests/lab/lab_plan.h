#pragma once
// The names, addresses and MACs of a lab, worked out from its description before anything is
// made, so that a wrong description fails before the first namespace exists.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lab/lab.h"

namespace kestrin::lab {

// Parses a dotted IPv4 address into host order; throws std::runtime_error when it is not one.
uint32_t ParseAddress(const std::string& text);
std::string AddressText(uint32_t hostOrder);

// A tag for one lab: unique among the labs alive on this machine (the process id and a counter),
// six characters of [0-9a-z].
std::string NewLabTag();

// Interface names inside the lab's namespaces, at most 15 characters.
struct SwitchNames {
  std::string prefix;  // "k" + tag + switch digit
  std::string Bridge() const { return prefix + "b"; }
  std::string EnginePort() const { return prefix + "e"; }  // switch end of the engine link
  std::string EngineSide() const { return prefix + "n"; }  // engine end
  std::string HostPort(size_t h) const { return prefix + "p" + std::to_string(h); }
  std::string HostSide(size_t h) const { return prefix + "h" + std::to_string(h); }
  std::string TrunkPort() const { return prefix + "t"; }  // switch end of the macvlan trunk
  std::string TrunkSide() const { return prefix + "m"; }  // host end, parent of the macvlans
  std::string Macvlan(size_t h) const { return prefix + "v" + std::to_string(h); }
  std::string UplinkPort() const { return prefix + "l"; }    // this switch's end of its uplink
  std::string UplinkParent() const { return prefix + "k"; }  // the parent switch's end
};

struct SwitchPlan {
  SwitchNames names;
  uint32_t network = 0;  // host order
  int prefixLength = 24;
  std::string sharedNamespace;  // the hosts' namespace when they share one
};

// Validates `spec` and fills the lab's switches and hosts (names, addresses, MACs; bridge
// ports stay 0). Throws std::runtime_error naming the first fault.
void PlanLab(const LabSpec& spec, const std::string& tag, std::string& engineNamespace,
             std::vector<SwitchPlan>& plans, std::vector<LabSwitch>& switches,
             std::vector<LabHost>& hosts);

}  // namespace kestrin::lab
