#include "tests/engine/probes/probe_daemons.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/probes/tcp_probe.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {
namespace {

constexpr const char* kNmbd = "/usr/sbin/nmbd";
constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kTelnetd = "/usr/sbin/telnetd";
constexpr const char* kPython = "/usr/bin/python3";

std::string WriteFile(const std::string& path, const std::string& text) {
  WriteWholeFile(path, text);
  return path;
}

// Waits until `ready` holds, at most 30 s.
template <typename Ready>
void WaitFor(Ready ready, const std::string& what) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error(what + " did not answer");
}

void WaitForPort(lab::Lab& lab, const lab::LabHost& host, uint16_t port, const std::string& what) {
  WaitFor(
      [&] {
        int result = -1;
        lab.RunInEngine([&] { result = TcpProbe(host.address.c_str(), kTcpConnect, port, {}); });
        return result == 0;
      },
      what);
}

}  // namespace

std::string ProbeDaemonsMissing() {
  for (const char* daemon : {kNmbd, kVsftpd, kTelnetd, kPython}) {
    if (::access(daemon, X_OK) != 0) return std::string(daemon) + " is missing: run scripts/setup";
  }
  return {};
}

void NmbdStart(lab::Lab& lab, const lab::LabHost& host, const std::string& netbiosName,
               const std::string& workgroup) {
  const std::string folder = lab.ScratchFolder() + "/nmbd-" + host.address;
  ::mkdir(folder.c_str(), 0755);
  std::string folders;
  const struct {
    const char* option;
    const char* sub;
  } places[] = {{"lock directory", "lock"},   {"state directory", "state"},
                {"cache directory", "cache"}, {"pid directory", "pid"},
                {"private dir", "private"},   {"ncalrpc dir", "ncalrpc"}};
  for (const auto& place : places) {
    ::mkdir((folder + "/" + place.sub).c_str(), 0755);
    folders += std::string("  ") + place.option + " = " + folder + "/" + place.sub + "\n";
  }
  const int prefix = lab.Switches()[static_cast<size_t>(host.switchIndex)].prefixLength;
  const std::string config =
      WriteFile(folder + "/smb.conf",
                "[global]\n  netbios name = " + netbiosName + "\n  workgroup = " + workgroup +
                    "\n  interfaces = " + host.address + "/" + std::to_string(prefix) +
                    "\n  bind interfaces only = yes\n  local master = no\n  domain master = no\n"
                    "  preferred master = no\n" +
                    folders + "  log file = " + folder + "/log.nmbd\n");
  const std::string client = WriteFile(folder + "/client.conf", "[global]\n" + folders);
  lab.Start(
      host.namespaceName,
      {kNmbd, "--foreground", "--no-process-group", "--debug-stdout", "--configfile=" + config},
      "nmbd-" + host.address);
  // nmblookup from the engine's side: the names are registered and active.
  WaitFor(
      [&] {
        const auto r = lab.Run(lab.EngineNamespace(),
                               {"nmblookup", "--configfile=" + client, "-A", host.address});
        return r.output.find(netbiosName + " ") != std::string::npos &&
               r.output.find("<ACTIVE>") != std::string::npos;
      },
      "nmbd at " + host.address);
}

void VsftpdStart(lab::Lab& lab, const lab::LabHost& host, const std::string& banner) {
  // An empty anonymous root: the server only greets.
  const std::string root = lab.ScratchFolder() + "/ftp-root-" + host.address;
  ::mkdir(root.c_str(), 0755);
  const std::string config = WriteFile(
      lab.ScratchFolder() + "/vsftpd-" + host.address + ".conf",
      "listen=YES\nlisten_address=" + host.address +
          "\nlisten_port=21\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nanon_root=" +
          root + "\nsecure_chroot_dir=" + root + "\nftpd_banner=" + banner +
          "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n");
  lab.Start(host.namespaceName, {kVsftpd, config}, "vsftpd-" + host.address);
  WaitForPort(lab, host, 21, "vsftpd at " + host.address);
}

void HttpServerStart(lab::Lab& lab, const lab::LabHost& host) {
  const std::string root = lab.ScratchFolder() + "/www-" + host.address;
  ::mkdir(root.c_str(), 0755);
  lab.Start(host.namespaceName,
            {kPython, "-m", "http.server", "80", "--bind", host.address, "--directory", root},
            "http-" + host.address);
  WaitForPort(lab, host, 80, "the HTTP server at " + host.address);
}

std::vector<std::string> TelnetdCommand() { return {kTelnetd, "-E", "/bin/cat"}; }

}  // namespace kestrin::testing
