// One engine at a time per window class.
#pragma once

namespace platform {

// True when this process now holds the instance named after the window class; false when
// another process holds it. The hold ends with the process, however it ends.
bool AcquireSingleInstance(const char* className);

}  // namespace platform
