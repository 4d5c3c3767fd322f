#pragma once
// The real daemons that the probe tests talk to, each started in a lab host's namespace with a
// configuration of the test's own in the lab's scratch folder: Samba's nmbd, vsftpd, Python's
// HTTP server, and the command line of a Linux telnet daemon (handed its connections by
// ProbePeers::InetdPort). Each start returns once the daemon answers from the engine's namespace,
// and throws std::runtime_error when it does not within 30 seconds.

#include <string>
#include <vector>

#include "tests/lab/lab.h"

namespace kestrin::testing {

// Which daemon is missing on this machine ("" when all are there).
std::string ProbeDaemonsMissing();

void NmbdStart(lab::Lab& lab, const lab::LabHost& host, const std::string& netbiosName,
               const std::string& workgroup);
// Greets with "220 <banner>".
void VsftpdStart(lab::Lab& lab, const lab::LabHost& host, const std::string& banner);
// Answers on port 80 as "SimpleHTTP/0.6 Python/<version>".
void HttpServerStart(lab::Lab& lab, const lab::LabHost& host);

// inetutils' telnetd; after its banner it runs cat in place of a login program.
std::vector<std::string> TelnetdCommand();

}  // namespace kestrin::testing
