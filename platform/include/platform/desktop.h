// The desktop, the drives and the user's known folders.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct DesktopSize {
  int width = 0;
  int height = 0;
};
// The current size of the desktop in pixels.
DesktopSize GetDesktopSize();

enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

struct DriveInfo {
  std::filesystem::path root;  // mount point on the host
  DriveType type = DriveType::Unknown;
  std::string label;           // volume label, UTF-8
};

// The kind of drive that holds a folder of the host.
DriveType GetDriveTypeOf(const std::filesystem::path& folder);
std::vector<DriveInfo> ListDrives();

enum class KnownFolder { Documents, Desktop, Programs };
std::filesystem::path GetKnownFolder(KnownFolder folder);

}  // namespace platform
