// Drives, volume labels and the user's folders, read from the system's mount table, udev's label
// links and the XDG user-dirs file. The readers take their input as arguments so tests can feed them.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace platform {

struct MountEntry {
  std::string device;
  std::filesystem::path mountPoint;
  std::string type;
};

// Lines of /proc/self/mounts, with the octal escapes of names undone. Malformed lines are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);
DriveType DriveTypeOfFilesystem(std::string_view type);
// Kernel and pseudo file systems that no user would take for a drive.
bool IsPseudoFilesystem(std::string_view type);
// The mount that holds an absolute path: the longest mount point that leads it, the later of two
// mounts on one point (it lies on top). Null when none does.
const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const std::filesystem::path& path);

// A name of /dev/disk/by-label, whose unsafe bytes udev wrote as \xHH.
std::string DecodeLabelName(std::string_view name);
// Volume labels by device: the canonical device path each label link points at, and its label.
std::map<std::string, std::string> ReadVolumeLabels(const std::filesystem::path& byLabelFolder);
// One drive per mount point (the top mount), pseudo file systems left out.
std::vector<DriveInfo> DrivesOfMounts(const std::vector<MountEntry>& mounts,
                                      const std::map<std::string, std::string>& labels);
// The type of the drive that holds a folder; NoRootDir when the folder does not exist.
DriveType DriveTypeOfFolder(const std::vector<MountEntry>& mounts, const std::filesystem::path& folder);

struct UserDirs {
  std::filesystem::path documents;
  std::filesystem::path desktop;
};
// The Documents and Desktop folders of a user-dirs.dirs text; unset entries keep ~/Documents, ~/Desktop.
UserDirs ParseUserDirs(std::string_view text, const std::filesystem::path& home);

// The drives of a mount table file (/proc/self/mounts' format) with the labels of a by-label folder.
std::vector<DriveInfo> ListDrivesOf(const std::filesystem::path& mountTable, const std::filesystem::path& byLabelFolder);

// The real system's answers ($PIM_MOUNT_TABLE and $PIM_DISK_LABELS stand in for the mount table
// and the label links when set).
std::vector<MountEntry> ReadSystemMounts();
std::vector<DriveInfo> ListSystemDrives();
std::filesystem::path SystemKnownFolder(KnownFolder folder);
std::filesystem::path SystemExecutableFolder();

}  // namespace platform
