#pragma once
// The command loop of the service: waits for the stop event and for messages on the engine's
// mailslot together, executes each request (command_dispatch.h) and answers the manager.
//
// Whether the manager runs is tested when a reply is to be sent, so that replies to its first
// requests are never lost; every 5 seconds it is tested again for the notice that a timer search
// runs, which the manager gets once each time it appears.

#include <chrono>

#include "common/mailslot_message.h"

namespace kestrin {

inline constexpr std::chrono::milliseconds kPresenceCheckPeriod{5000};

// Runs until the stop event is set or waiting fails. `reply` is the reply buffer: it holds the
// last reply built (or the code of "E", or nothing) when the loop ends.
void CommandLoopRun(MailslotMessage& reply);

}  // namespace kestrin
