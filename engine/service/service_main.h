#pragma once
// The service's main function: run by the dispatcher on a thread of its own once the engine has
// started. It registers the control handler, lets the workers run, marks the engine ready
// ("EngSignal.ctl" in the installation folder, and the notice "R1" to the manager), runs the
// command loop, and at the end reports the service stopped, sends the manager the last reply once
// more, tells the outside component "E1" and removes the ready mark.

namespace kestrin {

// Started with more than two arguments (as the manager starts it), the engine tells the manager
// that it is ready without first asking whether the manager runs.
void Service_Main(int argc, char** argv);

}  // namespace kestrin
