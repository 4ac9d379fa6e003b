// The single-instance lock: a file named after the window class, held with flock for the life of
// the process, so the hold ends with the process however it ends.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A file name for the class: its bytes in hex (class names are Shift-JIS and may hold any byte).
std::string InstanceLockName(std::string_view className);
// The lock file of a class: in $XDG_RUNTIME_DIR, else in /tmp with the user's id in its name.
std::filesystem::path InstanceLockPath(std::string_view className);

enum class LockResult { Held, HeldElsewhere, Failed };

// Locks the file, creating it. On Held `fd` is the open descriptor that keeps the lock; it is not
// inherited by programs this process starts.
LockResult TryLockFile(const std::filesystem::path& path, int& fd);

}  // namespace platform
