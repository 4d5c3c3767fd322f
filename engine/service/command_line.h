#pragma once
// holdvane's command line. The engine runs as a service and takes no options; the words the
// manager passes when it starts the engine itself are service start arguments, not options.
// "--version" and "--help" answer and end without starting anything, so that an administrator who
// asks for the version never starts a second engine; any other option is refused.

#include <string>
#include <string_view>

namespace kestrin {

// The exit status of a refused command line (EX_USAGE): apart from the statuses of a failed start
// (1 to 18) and of a second engine (99).
inline constexpr int kCommandLineUsageStatus = 64;

enum class CommandLineAction {
  kRun,      // no option: start the engine
  kVersion,  // print the version and end
  kHelp,     // print the usage and end
  kRefused,  // an unknown option: the usage line on standard error, kCommandLineUsageStatus
};

struct CommandLineChoice {
  CommandLineAction action = CommandLineAction::kRun;
  std::string refused;  // the option refused, for kRefused
};

// Every argument that begins with '-' is an option; the first one decides.
CommandLineChoice CommandLineRead(int argc, const char* const* argv);

// "Usage: holdvane [--version | --help]" and its line end.
std::string CommandLineUsage();

// What --help prints: the usage line and a few lines on what the program is and how it runs.
std::string CommandLineHelp();

// What --version prints: "holdvane <version>" and its line end.
std::string CommandLineVersion(std::string_view version);

}  // namespace kestrin
