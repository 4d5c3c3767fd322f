#pragma once
// The worker that starts the remote-connection program in the console user's session.

namespace kestrin {

void Remote_Connect();

}  // namespace kestrin
