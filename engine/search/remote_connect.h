#pragma once
// A worker the engine keeps with no work of its own: it logs its start, its readiness (the first
// time the engine runs unpaused) and its end.

namespace kestrin {

void Remote_Connect();

}  // namespace kestrin
