// The end of the process when its X display goes away under it (the X server ended or crashed).
#pragma once

namespace platform {

// Called once SDL's video runs; without Xlib loaded it does nothing. Xlib's own handler calls exit(), whose destructors then call
// SDL, and SDL waits inside Xlib for an event from the display that is gone: the process would spin on
// a core for good. This handler says why and ends the process at once, with Xlib's exit code 1.
void EndProcessWhenDisplayIsLost();

}  // namespace platform
