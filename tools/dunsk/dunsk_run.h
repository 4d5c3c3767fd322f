#pragma once
// One run of dunsk: "dunsk -CD <argument file>" reads the argument file, the mail settings
// (alert_env.ctl in InstallLocation) and the attachments, sends the mail and writes its trace
// line.
//
// Threat: the argument file and the attachments lie in Tmp, which every member of the group
// "kestrin" may write, and dunsk runs as the engine's user (root). So the argument file is read
// only when it is a regular file of a single name, owned by dunsk's own user and writable by
// nobody else; an attachment only when it lies in the argument file's own folder, is a regular
// file of a single name and is owned by dunsk's user. A link is never followed.

#include <string>

namespace kestrin::dunsk {

// Exit statuses.
inline constexpr int kExitSent = 0;
inline constexpr int kExitUsage = 1;      // wrong command line
inline constexpr int kExitArguments = 2;  // the argument file or an attachment was refused
inline constexpr int kExitSettings = 3;   // alert_env.ctl missing or unusable
inline constexpr int kExitNotSent = 4;    // the server did not take the mail

// Runs dunsk with its command line; returns the exit status.
int DunskMain(int argc, char** argv);

}  // namespace kestrin::dunsk
