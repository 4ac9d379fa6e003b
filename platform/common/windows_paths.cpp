/*
 * Turns absolute Windows paths into host paths: the drive letter picks a root folder and the rest
 * of the path is resolved below it. A root set by SetDriveRoot wins over the PIM_DRIVE_ variable,
 * which wins over the wine folder under HOME. The set roots are shared behind a mutex.
 */
#include "platform/windows_paths.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::mutex gDriveMutex;
std::map<char, fs::path> gDriveRoots;  // keyed by the upper-case letter

// Compared by range, so the locale has no say and a byte above 0x7F is simply not a letter.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? value : nullptr;
}

}  // namespace

void SetDriveRoot(char letter, const fs::path& root) {
  if (!IsAsciiLetter(letter)) return;
  std::lock_guard lock(gDriveMutex);
  gDriveRoots[UpperLetter(letter)] = root;
}

void ClearDriveRoots() {
  std::lock_guard lock(gDriveMutex);
  gDriveRoots.clear();
}

std::optional<fs::path> DriveRoot(char letter) {
  if (!IsAsciiLetter(letter)) return std::nullopt;
  {
    // The lock covers only the map lookup; the path is copied out before it is released.
    std::lock_guard lock(gDriveMutex);
    auto it = gDriveRoots.find(UpperLetter(letter));
    if (it != gDriveRoots.end()) return it->second;
  }
  std::string variable = std::string("PIM_DRIVE_") + UpperLetter(letter);
  if (const char* value = NonEmptyEnv(variable.c_str())) return fs::path(value);
  if (const char* home = NonEmptyEnv("HOME"))
    return fs::path(home) / ".wine" / (std::string("drive_") + LowerLetter(letter));
  return std::nullopt;
}

std::optional<fs::path> MapWindowsPath(std::string_view windowsPath, bool forCreate) {
  // Only "X:\..." is absolute; "X:name" depends on a per-drive current folder that the host lacks.
  if (windowsPath.size() < 3 || !IsAsciiLetter(windowsPath[0]) || windowsPath[1] != ':' ||
      (windowsPath[2] != '\\' && windowsPath[2] != '/'))
    return std::nullopt;
  std::optional<fs::path> root = DriveRoot(windowsPath[0]);
  if (!root) return std::nullopt;
  std::string_view rest = windowsPath.substr(3);
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  // A bare drive such as "C:\" gives the root as configured, without a check that it exists.
  if (rest.empty()) return root;
  // The game-file resolver reads Shift-JIS; a name that does not come back unchanged would match
  // the wrong file.
  std::string sjis = Utf8ToSjis(rest);
  if (SjisToUtf8(sjis) != rest) return std::nullopt;
  return ResolvePathIn(*root, sjis, forCreate);
}

}  // namespace platform
