#pragma once
// The objects the engine process holds for its whole run: the single-instance mutex and the
// socket it takes requests on. Holdvane_Init makes them, EngineCleanup gives them back; only the
// service thread uses them in between.

#include "platform/mailslot.h"
#include "platform/named_mutex.h"

namespace kestrin {

extern platform::NamedMutex EngineMutex;
extern platform::MailslotReceiver EngineSlot;

}  // namespace kestrin
