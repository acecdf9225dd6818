// The editor from start-up to shutdown. main() prepares the application object, makes it and
// calls RunEditor; tests of the start-up do the same in their own process, with the real
// message boxes and windows found through QApplication.
#pragma once

#include "frame/commandline.h"

namespace tessaly {

// Before the application object exists: the surface format every view asks for, and one
// share group for all contexts.
void PrepareApplication();

// With the application object made: brings the editor up in order, runs the event loop and
// takes the editor down in order. The exit code: 1 when the editor configuration cannot be
// loaded (message 5) or no window can be made (message 1), 2 when no game configuration
// loads (message 396; the editor configuration is then not written), else the code the event
// loop ended with (0 after Exit).
int RunEditor(const COMMANDLINE& commandLine);

}  // namespace tessaly
