#pragma once
// The engine's requests (EngineCommand), as the command loop executes them.
//
// | request | action | reply (result at 36..37) |
// |---|---|---|
// | "S1", third "M" / other | unless a search is requested or running: when not paused, request a
// manual / timer search; SearchReplyPending = 1 | the request's code + "50" | | "S1" while a search
// is requested or running | SearchReplyPending = 1 | "S1" + "T" (timer) or "M" + the request's
// fourth + "02" | | "S2" | SearchAbort from 0 to 1 | the request's code + "03", or "00" when it was
// set already | | "S3" (the engine's own relay) | wait 100 ms | "S3" + the request's 34, 35, result
// and error code | | "S41", "S42", "S4A".."S4I" | queued for the DataLock worker
// (locked_requests.h) | none | | "I1" | - | searching: "I1" + "T"/"M" + "0" + "02"; running: "I100"
// + "00"; paused: "I1" + the request's 34, 35 + "01" | | "A1" | queued for the DataLock worker |
// none | | "E" | stop the engine | none now; at the exit the request's code with no result | |
// anything else | nothing | none |
//
// Every "S" reply carries "01" instead while the engine is paused. "E" and the "S4" family are
// obeyed only from a sender that the shared creation policy allows (root, the engine's own user,
// a member of the shared group), when the socket layer names the sender.

#include "common/mailslot_message.h"
#include "platform/mailslot.h"

namespace kestrin {

// How long "S3" waits before it relays the notice.
inline constexpr int kRelayDelayMs = 100;

// Executes one request. `reply` is cleared first and then holds the reply; returns true when the
// reply is to be sent now.
bool CommandDispatch(const MailslotMessage& request, const platform::MailslotSender& sender,
                     MailslotMessage& reply);

// A code field of a request as log text: up to `size` characters, ending at a NUL, with every
// byte that is not printable ASCII shown as '?'.
std::string RequestText(const char* field, size_t size);

}  // namespace kestrin
