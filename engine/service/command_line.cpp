// holdvane's command line: the few options a service program answers on its own.

#include "engine/service/command_line.h"

namespace kestrin {

CommandLineChoice CommandLineRead(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.empty() || argument.front() != '-') continue;
    if (argument == "--version") return {CommandLineAction::kVersion, {}};
    if (argument == "--help") return {CommandLineAction::kHelp, {}};
    return {CommandLineAction::kRefused, std::string(argument)};
  }
  return {};
}

std::string CommandLineUsage() { return "Usage: holdvane [--version | --help]\n"; }

std::string CommandLineHelp() {
  return CommandLineUsage() +
         "The Kestrin engine: watches the devices on a site's switching hubs.\n"
         "Without an option it runs in the foreground as the system service\n"
         "Velkarno-HoldvaneEngine.service (systemctl start Velkarno-HoldvaneEngine) and stops on\n"
         "SIGTERM or SIGINT. Its folders come from /etc/kestrin/kestrin.conf or $KESTRIN_CONFIG.\n"
         "  --version  print the version and end\n"
         "  --help     print this text and end\n";
}

std::string CommandLineVersion(std::string_view version) {
  return "holdvane " + std::string(version) + "\n";
}

}  // namespace kestrin
