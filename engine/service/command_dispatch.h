#pragma once
// The engine's requests (EngineCommand), as the command loop executes them, with their replies
// (the result at bytes 36..37):
//
// - "S1", third "M" (or any other third): unless a search is requested or running, and when not
//   paused, request a manual (timer) search; SearchReplyPending = 1. Reply: the request's code
//   + "50". While a search is requested or running: SearchReplyPending = 1; reply "S1" + "T"
//   (timer) or "M" + the request's fourth + "02".
// - "S2": while a search is requested or running, SearchAbort from 0 to 1. Reply: the request's
//   code + "03", or "00" when it was set already or no search is requested or running.
// - "S3" (the engine's own relay): wait 100 ms. Reply: "S3" + the request's 34, 35, result and
//   error code.
// - "S41", "S42", "S4A".."S4I": queued for the DataLock worker (locked_requests.h); no reply.
// - "I1": reply searching "I1" + "T"/"M" + "0" + "02"; running "I100" + "00"; paused "I1" + the
//   request's 34, 35 + "01".
// - "A1": queued for the DataLock worker; no reply.
// - "E": stop the engine; no reply now, at the exit the request's code with no result.
// - anything else: nothing.
//
// Every "S" reply carries "01" instead while the engine is paused. "E" and the "S4" family are
// obeyed only from a sender that the shared creation policy allows (root, the engine's own user,
// a member of the shared group), when the socket layer names the sender; "S3" only from the
// engine's own process.

#include <string>
#include <string_view>

#include "common/mailslot_message.h"
#include "platform/mailslot.h"

namespace kestrin {

// How long "S3" waits before it relays the notice.
inline constexpr int kRelayDelayMs = 100;

enum class DispatchResult {
  kNoReply,  // carried out (or nothing to do); no reply now
  kReply,    // `reply` is to be sent now
  kRefused,  // not carried out: the sender may not ask for it (logged as a refusal)
};

// Executes one request. `reply` is cleared first and then holds the reply.
DispatchResult CommandDispatch(const MailslotMessage& request,
                               const platform::MailslotSender& sender, MailslotMessage& reply);

// A text field of a request as log text: up to its size, ending at a NUL, with every byte that is
// not printable ASCII shown as '?'.
std::string RequestText(std::string_view field);
// The request's letter and sub-code ("S1") as log text.
std::string RequestLetterText(const MailslotMessage& request);

}  // namespace kestrin
