#pragma once
// A network namespace of a benchmark's own, with net-snmp's snmpd answering on 127.0.0.1:161
// inside it: a C agent fast enough that the client's own cost shows. The namespace is filled with
// "ip -batch" and "bridge -batch" lines (interfaces, a bridge, forwarding entries); the test
// network's reaper removes it however the benchmark ends. Needs root.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/lab/lab_reaper.h"
#include "tests/support/temp_dir.h"

namespace kestrin::bench {

class AgentNamespace {
 public:
  // Makes the namespace "kbench-<pid>-<tag>" with its loopback up; Failure() says what failed.
  explicit AgentNamespace(const std::string& tag);
  ~AgentNamespace();
  AgentNamespace(const AgentNamespace&) = delete;
  AgentNamespace& operator=(const AgentNamespace&) = delete;

  const std::string& Failure() const { return failure_; }
  const std::string& Name() const { return name_; }

  // Runs "<tool> -n <namespace> -batch" over the lines (tool "ip" or "bridge").
  bool Batch(const std::string& tool, const std::vector<std::string>& lines);
  // Starts snmpd with the community and further snmpd.conf lines and waits until it answers.
  bool StartSnmpd(const std::string& community, const std::vector<std::string>& config);

  // Runs work on a thread inside the namespace.
  void Run(const std::function<void()>& work);
  // Runs a program inside the namespace, its output to `outputPath`; the seconds it took, or -1.
  double Timed(const std::vector<std::string>& argv, const std::string& outputPath,
               const std::vector<std::string>& environment = {});

 private:
  std::string name_;
  std::string failure_;
  testing::TempDir scratch_;
  lab::LabReaper reaper_;
  pid_t snmpd_ = -1;
};

}  // namespace kestrin::bench
