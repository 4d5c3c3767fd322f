#pragma once
// MailslotReader_Thread: the manager's ear for the engine. It watches, until it is stopped:
//
//   - the engine's presence, by testing the engine's mutex every 5 seconds;
//   - the manager's slot "Kestrin_gui", one message per turn, taken only from root or this
//     program's own user (the engine runs as one of the two) and only when exactly 344 bytes;
//   - the activation slot, through which a second start asks this manager to come forward.
//
// It changes no state itself: every result is handed to the GUI thread through ManagerUi::Post
// and applied there (manager/link/engine_notice.h, manager/link/engine_status.h), so no widget,
// table or log is ever touched from this thread. An "R" notice is handed over 2 seconds after it
// arrived, and nothing is read meanwhile, so the notices keep their order.

#include <sys/types.h>

#include <cstdint>

#include "platform/mailslot.h"

namespace kestrin {

struct Manager;

inline constexpr int kPresenceTestPeriodMs = 5000;

// Whether a notice from this sender is taken: the kernel must name it, and it must be root or
// `self` (the manager's own user, as whom an engine that the manager started runs).
bool NoticeSenderAllowed(const platform::MailslotSender& from, uid_t self);

// Starts the thread (Manager::reader) over the manager's slot and, when valid, the activation slot
// (both owned by `manager`, and kept open until EngineReaderStop has returned). Returns 0 or the
// Windows error.
uint32_t EngineReaderStart(Manager& manager);

// Asks the thread to stop and waits for it; it ends within one turn.
void EngineReaderStop(Manager& manager);

}  // namespace kestrin
