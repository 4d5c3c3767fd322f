#pragma once
// The worker that runs the searches, one at a time, as the command loop asks for them.

namespace kestrin {

void Network_Scanner();

}  // namespace kestrin
