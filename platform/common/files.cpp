#include "platform/files.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/backend.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

fs::path gGameFolder;
bool gGameFolderSet = false;

// Splits a Shift-JIS name at its separators. A 0x5C byte that trails a lead byte is part of a
// character ("ソ" is 0x83 0x5C), not a backslash.
std::vector<std::string> SplitSjisComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(name[i]);
    if (IsSjisLeadByte(b) && i + 1 < name.size()) {
      current.push_back(name[i]);
      current.push_back(name[i + 1]);
      ++i;
    } else if (b == '\\' || b == '/') {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(name[i]);
    }
  }
  parts.push_back(std::move(current));
  return parts;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The entry of `folder` whose name matches `wanted` ignoring case; an exact match wins, then the
// first match in name order so that the choice never depends on the directory's order.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& wanted) {
  std::error_code ec;
  fs::path exact = folder / wanted;
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  std::vector<std::string> matches;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(entry, wanted)) matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  return folder / matches.front();
}

}  // namespace

std::optional<fs::path> ResolvePathIn(const fs::path& base, std::string_view name, bool forCreate) {
  if (name.empty()) return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts = SplitSjisComponents(name);
  // A leading separator is an absolute (or network) name.
  if (parts.front().empty()) return std::nullopt;
  fs::path path = base;
  bool creating = false;  // set once a component does not exist yet
  bool any = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& raw = parts[i];
    if (raw.empty() || raw == ".") continue;
    if (raw == "..") return std::nullopt;
    if (raw.find(':') != std::string::npos) return std::nullopt;  // drive letters and streams
    std::string component = SjisToUtf8(raw);
    any = true;
    if (!creating) {
      std::optional<fs::path> found = FindEntry(path, component);
      if (found) {
        path = *found;
        continue;
      }
      if (!forCreate) return std::nullopt;
      creating = true;
    }
    path /= component;
  }
  if (!any) return std::nullopt;
  return path;
}

void SetGameFolder(const fs::path& folder) {
  std::error_code ec;
  gGameFolder = fs::absolute(folder, ec);
  if (ec) gGameFolder = folder;
  gGameFolderSet = true;
  fs::current_path(gGameFolder, ec);
}

const fs::path& GameFolder() {
  if (!gGameFolderSet) {
    std::error_code ec;
    gGameFolder = fs::current_path(ec);
    gGameFolderSet = true;
  }
  return gGameFolder;
}

fs::path ExecutableFolder() { return CurrentBackend().ExecutableFolder(); }

std::optional<fs::path> ResolveGamePath(std::string_view name) { return ResolvePathIn(GameFolder(), name, false); }

std::optional<fs::path> ResolveGamePathForCreate(std::string_view name) {
  return ResolvePathIn(GameFolder(), name, true);
}

std::FILE* OpenGameFile(std::string_view name, const char* mode) {
  std::string_view m(mode);
  bool creates = m.find('w') != std::string_view::npos || m.find('a') != std::string_view::npos;
  std::optional<fs::path> path = creates ? ResolveGamePathForCreate(name) : ResolveGamePath(name);
  if (!path) return nullptr;
  std::error_code ec;
  if (!creates && fs::is_directory(*path, ec)) return nullptr;
  return std::fopen(path->c_str(), mode);
}

bool GameFileExists(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

bool IsGameDirectory(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::is_directory(*path, ec);
}

bool CreateGameDirectory(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePathForCreate(name);
  if (!path) return false;
  std::error_code ec;
  fs::create_directory(*path, ec);
  return fs::is_directory(*path, ec);
}

bool RemoveGameFile(std::string_view name) {
  std::optional<fs::path> path = ResolveGamePath(name);
  std::error_code ec;
  return path && fs::remove(*path, ec);
}

bool ReplaceGameFile(std::string_view from, std::string_view to) {
  std::optional<fs::path> src = ResolveGamePath(from);
  std::optional<fs::path> dst = ResolveGamePathForCreate(to);
  if (!src || !dst) return false;
  std::error_code ec;
  fs::rename(*src, *dst, ec);
  return !ec;
}

}  // namespace platform
