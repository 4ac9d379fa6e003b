// Shortcuts to programs on the desktop and in the programs menu, as freedesktop launcher files
// (".desktop") in the place where a shell link of that name would be.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

struct Shortcut {
  std::filesystem::path target;         // the program started, without arguments
  std::filesystem::path workingFolder;  // its current folder
  std::string description;              // UTF-8
  std::filesystem::path icon;
};

// The launcher file standing for the shortcut `name` (UTF-8, without extension) in `folder`.
std::filesystem::path ShortcutPath(const std::filesystem::path& folder, std::string_view name);

// Writes the launcher file at `link` (from ShortcutPath), replacing one that is there; its display
// name is the file's stem. The folder must exist. False when it cannot be written, or when a path or
// the description holds a control character (it could not be stored faithfully).
bool CreateShortcut(const std::filesystem::path& link, const Shortcut& shortcut);
bool ShortcutExists(const std::filesystem::path& link);
// True when a launcher file was there and is gone.
bool DeleteShortcut(const std::filesystem::path& link);

}  // namespace platform
