// The game folder and the game's file names. The engine names its files as the original did
// (Shift-JIS, backslashes, any letter case); every name is resolved inside the game folder, and
// names that could leave it (absolute, drive letters, "..") count as missing files.
#pragma once
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// The folder that every relative game file name starts from (the original's current folder).
void SetGameFolder(const std::filesystem::path& folder);
const std::filesystem::path& GameFolder();
// The folder of the running program.
std::filesystem::path ExecutableFolder();

// An existing file or folder of the game folder, matched case-insensitively name by name.
std::optional<std::filesystem::path> ResolveGamePath(std::string_view name);
// Where a new file or folder of that name goes: existing components matched case-insensitively,
// the rest as given. Refused names give nothing.
std::optional<std::filesystem::path> ResolveGamePathForCreate(std::string_view name);

// fopen of a game file. Modes with 'w' or 'a' create through ResolveGamePathForCreate and never
// write through a link. Only regular files open: a FIFO would block the open for good and a device
// (a link to /dev/zero) never ends a read, so both count as missing.
std::FILE* OpenGameFile(std::string_view name, const char* mode);
// Writes a whole file of the engine (settings, flags, saves, snapshots) so that neither a crash nor a
// power cut leaves half a file and nothing planted at a temporary name is followed: a new file of a
// unique name beside it (created exclusively, never through a link), written and synced, renamed
// into place, then the folder synced. On failure the temporary file is removed, the old file is
// left as it was, and stderr says which file and why.
bool WriteGameFileWhole(std::string_view name, std::span<const uint8_t> bytes);
bool GameFileExists(std::string_view name);
bool IsGameDirectory(std::string_view name);
bool CreateGameDirectory(std::string_view name);
bool RemoveGameFile(std::string_view name);
// Renames `from` onto `to`, replacing it (used to put a finished temporary file in place).
bool ReplaceGameFile(std::string_view from, std::string_view to);

// The resolver itself, for a given base folder (exposed for the patcher and the tests).
std::optional<std::filesystem::path> ResolvePathIn(const std::filesystem::path& base, std::string_view name,
                                                   bool forCreate);

}  // namespace platform
