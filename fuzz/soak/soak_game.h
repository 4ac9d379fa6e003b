// A small game made with odnkit for the soak run, until the sample game is packed by the build:
// System.ini, both script banks, pictures, rule masks, sprites, sound packs and name lists.
#pragma once
#include <filesystem>
#include <string>

namespace soak {

// Writes the game into `folder`; false, with the reason in *error, when a part cannot be made.
bool WriteSoakGame(const std::filesystem::path& folder, std::string* error);

// The UTF-8 sources of its system and scenario scripts ("@script N" sections of odnkit).
const char* SoakSystemScripts();
const char* SoakScenarioScripts();

}  // namespace soak
