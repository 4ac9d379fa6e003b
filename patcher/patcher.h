// The installer-patcher: upgrades an installed copy of the game (the package edition under the long
// title, the download edition, or both) to the engine it carries.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

// The program. `engine` is the engine program to install. Returns -1 when another patcher runs,
// else 0; every outcome is told in a message box.
int RunPatcher(std::span<const uint8_t> engine);

// Writes the engine to `target` through a temporary file beside it, checks its size and renames it
// into place; the program is made executable. False, with nothing left behind, on any failure.
bool WriteEngineFile(const std::filesystem::path& target, std::span<const uint8_t> engine);

// A test's hook: called after each change the upgrade makes by renaming or deleting (a folder renamed,
// a file deleted, a save moved), with its kind; nullptr for none. Writes have platform's own hook.
void SetUpgradeStepHook(void (*hook)(const char* step));
