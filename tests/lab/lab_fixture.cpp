#include "tests/lab/lab_fixture.h"

#include <unistd.h>

namespace kestrin::lab {

std::string LabSkipReason() {
  if (::geteuid() != 0) {
    return "lab tests need root to create network namespaces; run them as root (scripts/test)";
  }
  return {};
}

std::string LabSetupProblem() {
  for (const char* tool : {"ip", "bridge", "snmpd", "snmpget", "snmpwalk"}) {
    const CommandResult probe = RunCommand({"sh", "-c", std::string("command -v ") + tool});
    if (probe.exitCode != 0) {
      return std::string("running as root but ") + tool + " is missing: run scripts/setup";
    }
  }
  return {};
}

}  // namespace kestrin::lab
