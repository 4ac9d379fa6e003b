/*
 * Turns the mount table, the disk label links and the user's folder settings into drives and known
 * folders. Reading is kept apart from parsing: thin readers fetch text from /proc, the home folder
 * or paths set in the environment, and the parsers work on that text alone. Drives are found by
 * parsing mounts, dropping those that are pseudo or hidden by a later mount, then joining labels
 * by resolved device path. The order of the mount entries must therefore be kept from parsing
 * onwards. Nothing is cached, so each call sees the system as it is then.
 */
#include "sdl_drives.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace fs = std::filesystem;
namespace {

// The kernel writes space, tab, newline and backslash in mount fields as \ooo.
std::string DecodeMountField(std::string_view field) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      // Three octal digits give 2, 3 and 3 bits: \040 becomes (0 << 6) | (4 << 3) | 0 = 32, a
      // space. A backslash without three such digits after it is copied as it stands.
      out.push_back(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// Gives -1 for a character that is no hex digit, so the caller must test before it combines two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when `prefix` is `path` or one of its leading folders (whole names only: /mnt/cd does not lead /mnt/cdrom).
bool PathLeads(const fs::path& prefix, const fs::path& path) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;  // the empty name a trailing slash leaves
    // The end test comes first because *p may not be read there. With prefix /mnt/cd and path /mnt
    // the path runs out at "cd", so the answer is false.
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

// Reads until the stream ends and does not ask for a size, since files under /proc report 0. A
// file that cannot be opened gives an empty string, from which the parsers here make an empty list
// or the default folders.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, and then leaves `found` null. The folder
  // name lies in `buffer`, so it must be copied into the returned path before this function ends.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

// A variable set to nothing counts as unset: both give an empty path, which callers test for.
fs::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::array<std::string_view, 3> fields;
    size_t count = 0;
    while (count < fields.size()) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      // The last field on a line has no blank after it and the search gives npos; the minimum
      // keeps the cut within the line.
      size_t stop = std::min(line.find_first_of(" \t"), line.size());
      fields[count++] = line.substr(0, stop);
      line.remove_prefix(stop);
    }
    // Short lines are dropped, and so are entries whose mount point is not an absolute path.
    if (count < fields.size() || fields[1].empty() || fields[1][0] != '/') continue;
    // Decoding must wait until the line is split: /media/My\040Disk decoded earlier would break
    // into two fields at its space.
    mounts.push_back(MountEntry{DecodeMountField(fields[0]), fs::path(DecodeMountField(fields[1])),
                                DecodeMountField(fields[2])});
  }
  return mounts;
}

// Only the filesystem's name decides, so ext4 and vfat both end as Fixed, like any name not
// listed.
DriveType DriveTypeOfFilesystem(std::string_view type) {
  if (type == "iso9660" || type == "udf") return DriveType::CdRom;
  if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs" ||
      type == "fuse.sshfs")
    return DriveType::Remote;
  if (type == "tmpfs" || type == "ramfs") return DriveType::RamDisk;
  return DriveType::Fixed;
}

bool IsPseudoFilesystem(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "proc",    "sysfs",      "devpts",    "devtmpfs", "cgroup",    "cgroup2",  "mqueue",
      "securityfs", "debugfs", "tracefs",   "pstore",   "bpf",       "configfs", "fusectl",
      "hugetlbfs", "autofs",   "binfmt_misc", "efivarfs", "selinuxfs", "nsfs",   "rpc_pipefs",
      "fuse.portal", "fuse.gvfsd-fuse",
      "squashfs"};  // packaged applications (snaps) each mount one; none is a drive to the user
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

// The result points into `mounts` and holds only while that vector is unchanged; it is null when
// no mount point leads the path.
const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const fs::path& path) {
  const MountEntry* best = nullptr;
  size_t bestLength = 0;
  fs::path normal = path.lexically_normal();
  for (const MountEntry& m : mounts) {
    fs::path point = m.mountPoint.lexically_normal();
    size_t length = point.native().size();
    // The longest leading mount point wins: for /mnt/cd/a, the points /, /mnt and /mnt/cd have
    // lengths 1, 4 and 7, so the last is taken. On equal lengths >= prefers the later entry, which
    // lies on top of the earlier one.
    if (PathLeads(point, normal) && (!best || length >= bestLength)) {
      best = &m;
      bestLength = length;
    }
  }
  return best;
}

std::string DecodeLabelName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      int high = HexDigit(name[i + 2]), low = HexDigit(name[i + 3]);
      if (high >= 0 && low >= 0) {
        // For \x20 the digits 2 and 0 give 2 * 16 + 0 = 32, a space. A malformed escape falls
        // through and is copied unchanged.
        out.push_back(char(high * 16 + low));
        i += 3;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

std::map<std::string, std::string> ReadVolumeLabels(const fs::path& byLabelFolder) {
  std::map<std::string, std::string> labels;
  std::error_code ec;
  // A folder that cannot be opened sets `ec` at once, so the loop is skipped and the map stays
  // empty.
  for (fs::directory_iterator it(byLabelFolder, ec), end; !ec && it != end; it.increment(ec)) {
    // The link's name is the label and its target the device. The resolved target becomes the key,
    // because DrivesOfMounts looks devices up in that form.
    fs::path device = fs::weakly_canonical(it->path(), ec);
    if (ec) {
      ec.clear();
      continue;
    }
    labels[device.string()] = DecodeLabelName(it->path().filename().string());
  }
  return labels;
}

std::vector<DriveInfo> DrivesOfMounts(const std::vector<MountEntry>& mounts,
                                      const std::map<std::string, std::string>& labels) {
  std::vector<DriveInfo> drives;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry& m = mounts[i];
    if (IsPseudoFilesystem(m.type)) continue;
    fs::path point = m.mountPoint.lexically_normal();
    // A later mount on the same point hides this one. The search covers pseudo filesystems too,
    // since they hide what lies below them just as well.
    bool covered = std::any_of(mounts.begin() + std::ptrdiff_t(i) + 1, mounts.end(), [&](const MountEntry& later) {
      return later.mountPoint.lexically_normal() == point;
    });
    if (covered) continue;
    DriveInfo drive;
    drive.root = m.mountPoint;
    drive.type = DriveTypeOfFilesystem(m.type);
    // Sources such as "tmpfs" or "server:/share" name no device file and get no label.
    if (!m.device.empty() && m.device[0] == '/') {
      std::error_code ec;
      // The table may name a device through a link, as /dev/mapper names often are, while the
      // label keys are resolved paths. If resolving fails, the name is looked up as written.
      fs::path device = fs::weakly_canonical(m.device, ec);
      auto it = labels.find(ec ? m.device : device.string());
      if (it != labels.end()) drive.label = it->second;
    }
    drives.push_back(std::move(drive));
  }
  return drives;
}

DriveType DriveTypeOfFolder(const std::vector<MountEntry>& mounts, const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  if (ec || !fs::exists(absolute, ec)) return DriveType::NoRootDir;
  // Links are followed so that a link to a folder on another mount is judged by where it leads.
  fs::path real = fs::canonical(absolute, ec);
  const MountEntry* mount = FindMountOf(mounts, ec ? absolute : real);
  return mount ? DriveTypeOfFilesystem(mount->type) : DriveType::Unknown;
}

UserDirs ParseUserDirs(std::string_view text, const fs::path& home) {
  // These defaults stand for each key that has no usable line; of repeated keys the last wins.
  UserDirs dirs{home / "Documents", home / "Desktop"};
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    // The size test keeps a lone quote from passing as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // "$HOME/Docs" is cut at 6 to "Docs", since appending "/Docs" with its slash would replace
    // `home` altogether. "$HOME" and "$HOME/" both give `home`, and "$HOMEDIR/x" is skipped.
    fs::path path;
    // The file allows only "$HOME/..." or an absolute path.
    if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/'))
      path = value.size() > 6 ? home / std::string(value.substr(6)) : home;
    else if (!value.empty() && value[0] == '/')
      path = std::string(value);
    else
      continue;
    if (key == "XDG_DOCUMENTS_DIR") dirs.documents = path;
    if (key == "XDG_DESKTOP_DIR") dirs.desktop = path;
  }
  return dirs;
}

std::vector<MountEntry> ReadSystemMounts() { return ParseMountTable(ReadWholeFile("/proc/self/mounts")); }

std::vector<DriveInfo> ListDrivesOf(const fs::path& mountTable, const fs::path& byLabelFolder) {
  return DrivesOfMounts(ParseMountTable(ReadWholeFile(mountTable)), ReadVolumeLabels(byLabelFolder));
}

std::vector<DriveInfo> ListSystemDrives() {
  // A test run may stand in its own mount table and label links for the system's.
  fs::path table = FromEnvironment("PIM_MOUNT_TABLE");
  fs::path labels = FromEnvironment("PIM_DISK_LABELS");
  return ListDrivesOf(table.empty() ? fs::path("/proc/self/mounts") : table,
                      labels.empty() ? fs::path("/dev/disk/by-label") : labels);
}

fs::path SystemKnownFolder(KnownFolder folder) {
  fs::path home = HomeFolder();
  // Kept as a lambda so that the settings file is read only when a case needs it and its override
  // is not set.
  auto userDirs = [&] {
    fs::path config = FromEnvironment("XDG_CONFIG_HOME");
    if (config.empty() || config.is_relative()) config = home / ".config";
    return ParseUserDirs(ReadWholeFile(config / "user-dirs.dirs"), home);
  };
  switch (folder) {
    case KnownFolder::Documents:
      if (fs::path p = FromEnvironment("PIM_DOCUMENTS_DIR"); !p.empty()) return p;
      return userDirs().documents;
    case KnownFolder::Desktop:
      if (fs::path p = FromEnvironment("PIM_DESKTOP_DIR"); !p.empty()) return p;
      return userDirs().desktop;
    case KnownFolder::Programs: {
      if (fs::path p = FromEnvironment("PIM_PROGRAMS_DIR"); !p.empty()) return p;
      fs::path data = FromEnvironment("XDG_DATA_HOME");
      // A relative XDG_DATA_HOME is ignored like an unset one, as the result must not depend on
      // the current folder.
      if (data.empty() || data.is_relative()) data = home / ".local" / "share";
      return data / "applications";
    }
  }
  return home;
}

fs::path SystemExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read the current folder stands in, and if that fails too the path is
  // empty.
  return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace platform
