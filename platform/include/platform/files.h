// The game folder and the game's file names. The engine names its files as the original did
// (Shift-JIS, backslashes, any letter case); every name is resolved inside the game folder, and
// names that could leave it (absolute, drive letters, "..") count as missing files.
#pragma once
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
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
// The same for a file named by its host path (the patcher's files). `mode` nonzero sets the file's
// rights before it takes its place; `name` is how stderr names the file (the path when empty).
bool WriteFileWhole(const std::filesystem::path& target, std::span<const uint8_t> bytes, unsigned mode = 0,
                    std::string_view name = {});
// The same, but the file only takes a name that is free: false, with the file there left as it was,
// when something already has that name.
bool CreateFileWhole(const std::filesystem::path& target, std::span<const uint8_t> bytes);
// Why the last failed whole-file write of this thread failed, in Shift-JIS: the file's name, the step
// and the system's reason.
const std::string& LastWriteFailure();
// Holds an advisory lock on the file `lockName` in the game folder's `folder` (made when missing) for
// the rest of the process: false when another process holds it, or when something at that name that
// is not a file cannot be replaced by one (a folder). A link, a dangling link or a FIFO there is
// replaced by a new file. Only a folder where no lock can be made at all (read only, or not a folder,
// or without locks) does not keep the player out: nothing can be written there either.
bool LockGameData(std::string_view folder, std::string_view lockName);
// Removes the temporary files that WriteGameFileWhole leaves when the process is killed mid-write:
// regular files of the game folder's `folder` named exactly "<file>.<pid>-<serial>.tmp", never a
// link. Call it only while this process holds the folder's lock. Returns how many went.
int RemoveStaleTempFiles(std::string_view folder);
// The same for one file named by its host path (the patcher's files): the temporary files that a
// killed write of `file` left beside it, never a link. Call it only while no other process may be
// writing that file. Returns how many went.
int RemoveStaleTempFilesOf(const std::filesystem::path& file);
bool IsStaleTempName(std::string_view entry);
// A test's hook on whole-file writes: called with the target after its temporary file is written and
// synced, before it takes the target's place (a kill there leaves the temporary file); nullptr for none.
void SetBeforeReplaceHook(void (*hook)(const std::filesystem::path& target));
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
