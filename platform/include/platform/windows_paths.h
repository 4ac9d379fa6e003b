// Windows paths stored in files of an installed copy ("C:\Games\Title\") mapped to host paths.
// A drive letter stands for a folder of the host, for example a compatibility layer's drive folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Sets the host folder of a drive letter (either case), overriding the environment.
void SetDriveRoot(char letter, const std::filesystem::path& root);
// Forgets every folder set with SetDriveRoot.
void ClearDriveRoots();
// The host folder of a drive letter: the one set with SetDriveRoot, else $PIM_DRIVE_<LETTER>
// (PIM_DRIVE_C for C), else $HOME/.wine/drive_<letter>. Nothing for a non-letter or without HOME.
std::optional<std::filesystem::path> DriveRoot(char letter);

// The host path of an absolute Windows path (UTF-8; "\" or "/" between names). The names after the
// drive are matched case-insensitively as the game's file names are; with `forCreate` names that do
// not exist yet are taken as given. Relative, network and drive-relative paths, ".." and names that
// code page 932 cannot hold are refused.
std::optional<std::filesystem::path> MapWindowsPath(std::string_view windowsPath, bool forCreate);

}  // namespace platform
