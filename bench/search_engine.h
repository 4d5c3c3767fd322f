#pragma once
// The real holdvane in the engine namespace of the whole-search benchmark, driven as the manager
// drives it: settings written to its installation folder, searches asked for over its socket,
// their end notices awaited; and what a search left behind read back from its files.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/scan_log_record.h"
#include "tests/engine/service/test_manager.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::bench {

class SearchLab;

struct SearchOutcome {
  bool ok = false;
  // The notices from "S1M0" "50" to the end notice, each with the seconds since the request.
  std::string codes;
  double seconds = 0;    // from sending "S1M0" to the end notice "S5M0"
  uint32_t devices = 0;  // the end notice's device count
  ScanLogRecord line{};  // the search's line of the month's search log (phase times)
};

// What the stored device list says of the lab's hosts.
struct EngineFindings {
  std::set<std::string> alive;    // ICMP answered
  std::set<std::string> netbios;  // NetBIOS node status answered
  std::set<std::string> ports;    // "address:port" of the services found open
};

class SearchEngine {
 public:
  // Writes the settings (both hubs registered; the ICMP, NetBIOS and TCP-service phases on) and
  // starts holdvane; throws std::runtime_error when it does not report ready.
  explicit SearchEngine(const SearchLab& lab);
  ~SearchEngine();
  SearchEngine(const SearchEngine&) = delete;
  SearchEngine& operator=(const SearchEngine&) = delete;

  // One manual search, from "S1M0" to its end notice.
  SearchOutcome Search();
  EngineFindings Findings(const std::set<std::string>& hosts) const;
  // The forwarding entries the hubs' state files hold, summed over both hubs.
  uint32_t ForwardingEntries() const;
  // The engine process's peak and current resident memory in KiB (VmHWM, VmRSS).
  long PeakResidentKb() const;
  long ResidentKb() const;

 private:
  long StatusKb(const char* field) const;

  testing::TempDir dir_;
  std::unique_ptr<testing::ScopedEnv> runEnv_;
  std::unique_ptr<testing::TestManager> manager_;
  pid_t engine_ = -1;
};

}  // namespace kestrin::bench
