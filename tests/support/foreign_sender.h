#pragma once
// A sender that is neither root nor the test's own user: a forked child that drops to user and
// group 65534 ("nobody"), outside every supplementary group, and sends one datagram. Needs root.

#include <cstddef>
#include <string>

namespace kestrin::testing {

// Opens the path to a slot socket to everyone: the folders on the way may be entered and the
// socket written, so that only the receiver's own check of the sender remains.
void SlotOpenToAll(const std::string& tempFolder, const std::string& runFolder,
                   const std::string& slotPath);

// Sends `size` bytes as one datagram to the socket at `slotPath` as user 65534. Returns true
// when the datagram went out.
bool SendAsNobody(const std::string& slotPath, const void* data, size_t size);

}  // namespace kestrin::testing
