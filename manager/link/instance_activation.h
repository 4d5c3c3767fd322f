#pragma once
// How a second start of the manager brings the first one to the front: the first manager reads a
// small slot of its own in the run folder, and a start that finds the single-instance mutex taken
// sends one message there and ends. The message carries nothing but the wish: any program that
// may write into the run folder can bring the manager forward, and that is all it can do.

#include <cstddef>
#include <cstdint>

#include "platform/mailslot.h"

namespace kestrin {

inline constexpr char kActivationSlotName[] = "Kestrin_gui_front";
inline constexpr size_t kActivationMessageSize = 16;

// Creates the first manager's activation slot. Its caller holds the single-instance mutex.
// Returns 0 or the Windows error.
uint32_t ActivationSlotCreate(platform::MailslotReceiver& slot);

// Asks the first manager to come to the front. Returns 0 or the Windows error of the send.
uint32_t ActivationRequestSend();

}  // namespace kestrin
