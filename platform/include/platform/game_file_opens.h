// A hook on the opening of game files, for a backend that models the disc they come from.
#pragma once

namespace platform {

// Called on the opening thread after each game file that OpenGameFile opened; nullptr for none.
void SetGameFileOpenObserver(void (*observer)());

}  // namespace platform
