#pragma once
// The manager's requests to the engine: a message with the request's code characters ("S1M",
// "S2", "E1", "I1", ...) and every other byte 0, sent to the engine's slot signed as the manager.

#include <cstdint>
#include <string_view>

#include "common/mailslot_message.h"

namespace kestrin {

// Results of EngineRequestSend besides 0.
inline constexpr int kRequestNotReached = 1;    // the engine's slot could not be reached
inline constexpr int kRequestNotDelivered = 2;  // the message was not delivered

// The request for `code`, every other byte 0.
MailslotMessage EngineRequest(std::string_view code);

// Sends the request for `code`. Returns MailslotWrite's result: 0 sent, 1 the engine's slot could
// not be reached, 2 the message was not delivered; the Windows error goes to *errOut.
int EngineRequestSend(std::string_view code, uint32_t* errOut);

}  // namespace kestrin
