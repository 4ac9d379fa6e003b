/*
 * The drive readers are fed made-up mount tables, label links and user-dirs text, and their
 * results are compared with fixed answers. Several cases share kMounts and index into what it
 * parses to, so a line added or moved there shifts the expected numbers. The fixture cases build a
 * throwaway tree under the temp folder, with plain files in place of device nodes, so that
 * symlinks are resolved for real. Cases that replace the system's paths do it through environment
 * variables, which the whole process shares, and unset them again.
 */
#include "sdl_drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {
namespace fs = std::filesystem;

// A mount table as a desktop with a disc, a share and a stick shows it, with kernel mounts around.
constexpr std::string_view kMounts =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "tmpfs /run tmpfs rw,nosuid,nodev,size=1617884k,mode=755 0 0\n"
    "/dev/sda1 /boot/efi vfat rw,relatime 0 0\n"
    "/dev/sr0 /media/user/KORVELIN iso9660 ro,nosuid,nodev 0 0\n"
    "/dev/sr1 /media/user/My\\040Disc udf ro 0 0\n"
    "server:/export /mnt/share nfs4 rw 0 0\n"
    "user@host:/ /mnt/ssh fuse.sshfs rw 0 0\n"
    "/dev/sdb1 /mnt/stick vfat rw 0 0\n"
    "/dev/sdc1 /mnt/stick ext4 rw 0 0\n"  // mounted over the first: it is the one in use
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "broken-line-without-fields\n"
    "\n";

TEST(SdlDrives, MountTableParsesAndUnescapes) {
  std::vector<MountEntry> mounts = ParseMountTable(kMounts);
  // Fourteen lines go in; the one without fields and the empty one are dropped, which leaves 12.
  // Kernel mounts and the covered stick are still among them, as only DrivesOfMounts filters
  // those. A shorter result must stop the test here, before the indexing below runs past its end.
  ASSERT_EQ(mounts.size(), 12u);
  EXPECT_EQ(mounts[2].device, "/dev/sda2");
  EXPECT_EQ(mounts[2].mountPoint, fs::path("/"));
  EXPECT_EQ(mounts[2].type, "ext4");
  // The parser sees My\040Disc, and octal 040 is 32, a space. Fields have to be split before names
  // are unescaped, or this one would break in two.
  EXPECT_EQ(mounts[6].mountPoint, fs::path("/media/user/My Disc"));
  // Tabs and backslashes are escaped too; an escape cut short stays as it is.
  std::vector<MountEntry> odd = ParseMountTable("/dev/x /a\\011b\\134c\\04 ext4 rw 0 0");
  ASSERT_EQ(odd.size(), 1u);
  // Octal 011 is 9, the tab, and 134 is 92, the backslash. The last escape has only two digits
  // before the field ends, so its characters are kept.
  EXPECT_EQ(odd[0].mountPoint, fs::path("/a\tb\\c\\04"));
}

TEST(SdlDrives, TheLongestMountPointDecides) {
  std::vector<MountEntry> mounts = ParseMountTable(kMounts);
  struct Case {
    const char* path;
    const char* wantPoint;
  };
  // The row with `..` needs the path normalised before the comparison: taken as written,
  // /mnt/share would be the longest match. None of these paths has to exist.
  const Case kCases[] = {
      {"/home/user/game", "/"},
      {"/media/user/KORVELIN/data", "/media/user/KORVELIN"},
      {"/media/user/KORVELIN", "/media/user/KORVELIN"},
      {"/media/user/KORVELIN2/data", "/"},  // whole names only
      {"/media/user/My Disc/x", "/media/user/My Disc"},
      {"/run/user/1000", "/run"},
      {"/mnt/share/../stick/a", "/mnt/stick"},
  };
  for (const Case& c : kCases) {
    const MountEntry* m = FindMountOf(mounts, c.path);
    ASSERT_NE(m, nullptr) << c.path;
    EXPECT_EQ(m->mountPoint, fs::path(c.wantPoint)) << c.path;
  }
  // Both /mnt/stick entries tie on length; keeping the first would answer vfat.
  EXPECT_EQ(FindMountOf(mounts, "/mnt/stick/file")->type, "ext4");  // the top one of two
  // Without even a root mount to fall back on the answer is null, so callers have to check for it.
  EXPECT_EQ(FindMountOf({}, "/x"), nullptr);
}

TEST(SdlDrives, FilesystemTypes) {
  struct Case {
    const char* type;
    DriveType want;
  };
  const Case kCases[] = {{"iso9660", DriveType::CdRom}, {"udf", DriveType::CdRom},       {"nfs", DriveType::Remote},
                         {"nfs4", DriveType::Remote},   {"cifs", DriveType::Remote},     {"fuse.sshfs", DriveType::Remote},
                         {"tmpfs", DriveType::RamDisk}, {"ramfs", DriveType::RamDisk},   {"ext4", DriveType::Fixed},
                         {"vfat", DriveType::Fixed},    {"overlay", DriveType::Fixed}};
  // All rows share this line, so the streamed type tells which one failed.
  for (const Case& c : kCases) EXPECT_EQ(DriveTypeOfFilesystem(c.type), c.want) << c.type;
}

TEST(SdlDrives, DriveListLeavesOutKernelMountsAndCoveredOnes) {
  // The devices need not exist where the test runs, so a label lookup must not depend on resolving
  // them.
  std::map<std::string, std::string> labels{{"/dev/sr0", "KORVELIN"}, {"/dev/sda2", "root"}};
  std::vector<DriveInfo> drives = DrivesOfMounts(ParseMountTable(kMounts), labels);
  std::vector<std::string> roots;
  for (const DriveInfo& d : drives) roots.push_back(d.root.string());
  // Of the 12 entries sysfs, proc and cgroup2 go, and the two stick mounts become one, which
  // leaves 8. /run stays because tmpfs counts as a RAM disk. The indexes below rely on this order.
  EXPECT_EQ(roots, (std::vector<std::string>{"/", "/run", "/boot/efi", "/media/user/KORVELIN", "/media/user/My Disc",
                                             "/mnt/share", "/mnt/ssh", "/mnt/stick"}));
  EXPECT_EQ(drives[0].label, "root");
  EXPECT_EQ(drives[3].type, DriveType::CdRom);
  EXPECT_EQ(drives[3].label, "KORVELIN");
  // /dev/sr1 has no entry in the labels; the drive is listed all the same, with an empty label.
  EXPECT_EQ(drives[4].label, "");
  EXPECT_EQ(drives[5].type, DriveType::Remote);
}

TEST(SdlDrives, LabelNamesDecode) {
  struct Case {
    const char* name;
    const char* want;
  };
  // Each escape stands for one byte: \x2f is 2 * 16 + 15 = 47, the slash, which no file name can
  // hold. Escapes with a wrong or absent hex digit are kept literally.
  const Case kCases[] = {
      {"KORVELIN", "KORVELIN"},
      {"My\\x20Disc", "My Disc"},
      {"a\\x2fb", "a/b"},
      {"\\xe3\\x83\\x87", "\xe3\x83\x87"},  // UTF-8 bytes of a Japanese label
      {"bad\\xZZ", "bad\\xZZ"},
      {"cut\\x2", "cut\\x2"},
  };
  for (const Case& c : kCases) EXPECT_EQ(DecodeLabelName(c.name), c.want) << c.name;
}

class SdlDrivesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart. Leftovers under a reused id are
    // removed first, because create_symlink fails on an existing name.
    root_ = fs::temp_directory_path() / ("pim-sdl-drives-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dev" / "disk" / "by-label");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(SdlDrivesFolder, LabelLinksPointAtTheirDevices) {
  std::ofstream(root_ / "dev" / "sr0").put('x');
  std::ofstream(root_ / "dev" / "sda1").put('x');
  // A relative target counts from the link's own folder: ../../sr0 from dev/disk/by-label is
  // dev/sr0.
  fs::create_symlink("../../sr0", root_ / "dev" / "disk" / "by-label" / "KORVELIN");
  fs::create_symlink("../../sda1", root_ / "dev" / "disk" / "by-label" / "Data\\x20Disk");
  std::map<std::string, std::string> labels = ReadVolumeLabels(root_ / "dev" / "disk" / "by-label");
  // The temp folder may itself be reached through a symlink, while the map's keys are canonical
  // paths.
  fs::path dev = fs::canonical(root_ / "dev");
  EXPECT_EQ(labels[(dev / "sr0").string()], "KORVELIN");
  EXPECT_EQ(labels[(dev / "sda1").string()], "Data Disk");
  EXPECT_TRUE(ReadVolumeLabels(root_ / "missing").empty());

  // A mount names its device by any path; the label still finds it.
  std::string mounts = (root_ / "dev" / "disk" / ".." / "sr0").string() + " /media/disc iso9660 ro 0 0\n";
  // The table names the device as dev/disk/../sr0, which equals the key only once it is resolved.
  std::vector<DriveInfo> drives = DrivesOfMounts(ParseMountTable(mounts), labels);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].label, "KORVELIN");
}

TEST_F(SdlDrivesFolder, FolderTypesComeFromTheirMount) {
  fs::create_directories(root_ / "disc" / "data");
  // The mount point is written canonically, as the lookup compares resolved paths.
  std::string mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + fs::canonical(root_ / "disc").string() +
                       " iso9660 ro 0 0\n";
  std::vector<MountEntry> table = ParseMountTable(mounts);
  EXPECT_EQ(DriveTypeOfFolder(table, root_ / "disc" / "data"), DriveType::CdRom);
  EXPECT_EQ(DriveTypeOfFolder(table, root_), DriveType::Fixed);
  // By its path alone this folder would lie on / and count as Fixed, so existence has to be
  // checked first.
  EXPECT_EQ(DriveTypeOfFolder(table, root_ / "nowhere"), DriveType::NoRootDir);
  // A link into the disc counts as the disc.
  fs::create_directory_symlink(root_ / "disc", root_ / "link");
  // As text, link/data is led only by /; the symlink must be followed before the mount is looked
  // up.
  EXPECT_EQ(DriveTypeOfFolder(table, root_ / "link" / "data"), DriveType::CdRom);
}

// A test run stands in its own mount table and label links for the system's.
TEST_F(SdlDrivesFolder, SystemDrivesFollowAStandInMountTable) {
  std::ofstream(root_ / "dev" / "sr0").put('x');
  fs::create_symlink("../../sr0", root_ / "dev" / "disk" / "by-label" / "KORVELIN");
  fs::create_directories(root_ / "media" / "disc");
  std::ofstream(root_ / "mounts") << "proc /proc proc rw 0 0\n"
                                  << (root_ / "dev" / "sr0").string() << " " << (root_ / "media" / "disc").string()
                                  << " iso9660 ro 0 0\n"
                                  << "server:/share /mnt/share nfs4 rw 0 0\n";
  // setenv copies the value, so the temporary path may go at the end of the statement.
  setenv("PIM_MOUNT_TABLE", (root_ / "mounts").c_str(), 1);
  setenv("PIM_DISK_LABELS", (root_ / "dev" / "disk" / "by-label").c_str(), 1);
  std::vector<DriveInfo> drives = ListSystemDrives();
  unsetenv("PIM_MOUNT_TABLE");
  unsetenv("PIM_DISK_LABELS");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].root, root_ / "media" / "disc");
  EXPECT_EQ(drives[0].type, DriveType::CdRom);
  EXPECT_EQ(drives[0].label, "KORVELIN");
  EXPECT_EQ(drives[1].type, DriveType::Remote);
  EXPECT_EQ(drives[1].label, "");
  // A missing table gives an empty list and no exception.
  EXPECT_TRUE(ListDrivesOf(root_ / "no-mounts", root_ / "no-labels").empty());
}

TEST(SdlDrives, UserDirsFile) {
  const fs::path home = "/home/user";
  UserDirs dirs = ParseUserDirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
      "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
      "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
      home);
  EXPECT_EQ(dirs.desktop, home / "デスクトップ");
  EXPECT_EQ(dirs.documents, fs::path("/data/docs"));

  // The first value is relative, and $HOMEX merely begins like $HOME; both are refused and the
  // defaults stay.
  UserDirs defaults = ParseUserDirs("XDG_DOCUMENTS_DIR=relative/path\nXDG_DESKTOP_DIR=\"$HOMEX/y\"\n", home);
  EXPECT_EQ(defaults.documents, home / "Documents");
  EXPECT_EQ(defaults.desktop, home / "Desktop");
  // The trailing slash must go, because fs::path counts /home/user/ and /home/user as different.
  EXPECT_EQ(ParseUserDirs("XDG_DESKTOP_DIR=\"$HOME/\"\n", home).desktop, home);
}

TEST(SdlDrives, KnownFoldersFollowTheTestOverrides) {
  // These folders are not created here, so the answers must not depend on their existence.
  setenv("PIM_DOCUMENTS_DIR", "/tmp/pim-docs", 1);
  setenv("PIM_DESKTOP_DIR", "/tmp/pim-desk", 1);
  setenv("PIM_PROGRAMS_DIR", "/tmp/pim-progs", 1);
  EXPECT_EQ(SystemKnownFolder(KnownFolder::Documents), fs::path("/tmp/pim-docs"));
  EXPECT_EQ(SystemKnownFolder(KnownFolder::Desktop), fs::path("/tmp/pim-desk"));
  EXPECT_EQ(SystemKnownFolder(KnownFolder::Programs), fs::path("/tmp/pim-progs"));
  unsetenv("PIM_PROGRAMS_DIR");
  setenv("XDG_DATA_HOME", "/tmp/pim-data", 1);
  EXPECT_EQ(SystemKnownFolder(KnownFolder::Programs), fs::path("/tmp/pim-data/applications"));
  unsetenv("PIM_DOCUMENTS_DIR");
  unsetenv("PIM_DESKTOP_DIR");
  unsetenv("XDG_DATA_HOME");
}

TEST(SdlDrives, ExecutableFolderIsThisProgramsFolder) {
  // The name is that of the test executable and has to follow if the build target is renamed.
  EXPECT_TRUE(fs::exists(SystemExecutableFolder() / "platform_sdl_tests"));
}

}  // namespace
}  // namespace platform
