#pragma once
// Descriptors a program finds open at its start that it did not open itself: whatever its starter
// left without close-on-exec (a terminal's, a shell's, a manager's sockets). A daemon that runs as
// root must not hold them for its whole run, nor hand them on to the programs it starts.

namespace kestrin::platform {

// Closes every descriptor but the standard three and those systemd passes with socket activation
// ($LISTEN_FDS from descriptor 3 on, when $LISTEN_PID names this process). Call it first thing in
// main, before any thread or descriptor of the program's own exists.
void InheritedDescriptorsClose();

}  // namespace kestrin::platform
