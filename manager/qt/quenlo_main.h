#pragma once
// The manager program's life: the Qt application in the Fusion style with the Japanese faces,
// InitInstance, the event loop, CleanupInstance.

namespace kestrin {

// The process's exit status: 0 after a normal run; -2 when the start failed or another manager
// runs (it was brought forward instead); -1 when there is no display to show the window on.
int QuenloMain(int argc, char** argv);

// Whether a window can be shown: a display, or a Qt platform chosen by $QT_QPA_PLATFORM.
bool DisplayAvailable();

}  // namespace kestrin
