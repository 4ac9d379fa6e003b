#include "patcher/patcher.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "patcher/install_record.h"
#include "patcher/installer_files.h"
#include "patcher/names.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/shortcuts.h"
#include "platform/text.h"
#include "platform/windows_paths.h"

namespace fs = std::filesystem;

namespace {

// The save files that go back to the long-title folder when the short-title folder is in the way.
const char* const kSaveFiles[] = {
    "Flag.odn",     "System.odn",   "save99.odn",   "save00.odn",   "save01.odn",   "save02.odn",
    "save03.odn",   "save04.odn",   "save05.odn",   "save06.odn",   "save07.odn",   "save08.odn",
    "save09.odn",   "save10.odn",   "save11.odn",   "save12.odn",   "save13.odn",   "save14.odn",
    "save15.odn",   "save16.odn",   "save17.odn",   "save18.odn",   "save19.odn",   "save20.odn",
    "save21.odn",   "save22.odn",   "save23.odn",   "save24.odn",   "save25.odn",   "save26.odn",
    "save27.odn",   "save28.odn",   "save29.odn",
};

void Show(const char* text) { platform::MessageBox(platform::kNoWindow, text, kCaption, platform::kMbOk); }

std::string Utf8(std::string_view sjis) { return platform::SjisToUtf8(sjis); }

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

void DeleteFile(const fs::path& p) {
  std::error_code ec;
  if (IsFile(p)) fs::remove(p, ec);
}

// Removes a folder only when it is empty, as the system's folder removal does.
void RemoveEmptyFolder(const fs::path& p) {
  std::error_code ec;
  if (IsDirectory(p) && fs::is_empty(p, ec)) fs::remove(p, ec);
}

bool RenameFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

// A record file of the maker's folder in the documents folder, when it is there.
std::optional<fs::path> ExistingRecord(const fs::path& documents, const std::string& title) {
  std::string name = std::string(kMakerFolder) + "\\" + title + ".ini";
  std::optional<fs::path> path = platform::ResolvePathIn(documents, name, false);
  if (!path || !IsFile(*path)) return std::nullopt;
  return path;
}

// A record the installer wrote; anything else counts as no installation.
std::optional<InstallRecord> ReadRecordNamed(const fs::path& documents, const std::string& title) {
  std::optional<fs::path> path = ExistingRecord(documents, title);
  return path ? ReadInstallRecord(*path) : std::nullopt;
}

fs::path RecordPath(const fs::path& documents, const std::string& title) {
  return FileInFolder(FileInFolder(documents, kMakerFolder), title + ".ini");
}

// The host folder of a record's install folder, when it exists.
std::optional<fs::path> ExistingInstallFolder(const InstallRecord& record) {
  std::optional<fs::path> folder = platform::MapWindowsPath(Utf8(InstallFolderOf(record)), false);
  if (!folder || !IsDirectory(*folder)) return std::nullopt;
  return folder;
}

// The short-title folder that replaces a long-title install folder, as a Shift-JIS Windows path;
// nothing unless the folder's last name is exactly the long title (any other folder would be renamed
// onto itself, and the recovery from a failed rename would then delete the real uninstaller).
std::optional<std::string> ShortTitleFolder(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // Names are compared after conversion: a Shift-JIS trail byte can be a backslash ("ソ" is 0x83 0x5C).
  std::string utf8 = Utf8(folder);
  size_t slash = utf8.find_last_of("\\/");
  if (slash == std::string::npos || utf8.compare(slash + 1, std::string::npos, Utf8(kLongTitle)) != 0)
    return std::nullopt;
  const std::string_view longTitle = kLongTitle;
  if (!std::string_view(folder).ends_with(longTitle)) return std::nullopt;
  return folder.substr(0, folder.size() - longTitle.size()) + kShortTitle + "\\";
}

bool MakeShortcut(const fs::path& link, const fs::path& target, const fs::path& folder) {
  return platform::CreateShortcut(link, platform::Shortcut{target, folder, kMakerFolder, target});
}

// The desktop shortcut `oldName` becomes `newName`, only when it was there.
bool RenewDesktopShortcut(const std::string& oldName, const std::string& newName, const fs::path& engine,
                          const fs::path& folder) {
  fs::path desktop = platform::GetKnownFolder(platform::KnownFolder::Desktop);
  fs::path oldLink = platform::ShortcutPath(desktop, Utf8(oldName));
  if (!platform::ShortcutExists(oldLink)) return true;
  platform::DeleteShortcut(oldLink);
  return MakeShortcut(platform::ShortcutPath(desktop, Utf8(newName)), engine, folder);
}

// The programs-menu folder of `oldTitle` (engine and uninstaller shortcuts) becomes the folder of
// `newTitle`, only when its engine shortcut was there.
bool RenewMenuShortcuts(const std::string& oldTitle, const std::string& newTitle, const fs::path& engine,
                        const fs::path& folder) {
  fs::path programs = platform::GetKnownFolder(platform::KnownFolder::Programs);
  fs::path oldFolder = FileInFolder(FileInFolder(programs, kMakerFolder), oldTitle);
  fs::path oldLink = platform::ShortcutPath(oldFolder, Utf8(oldTitle));
  if (!platform::ShortcutExists(oldLink)) return true;
  platform::DeleteShortcut(oldLink);
  platform::DeleteShortcut(platform::ShortcutPath(oldFolder, Utf8(kUninstallerName)));
  RemoveEmptyFolder(oldFolder);
  fs::path newFolder = FileInFolder(FileInFolder(programs, kMakerFolder), newTitle);
  std::error_code ec;
  fs::create_directories(newFolder, ec);
  fs::path uninstaller = FileInFolder(folder, kUninstallerFile);
  return MakeShortcut(platform::ShortcutPath(newFolder, Utf8(newTitle)), engine, folder) &&
         MakeShortcut(platform::ShortcutPath(newFolder, Utf8(kUninstallerName)), uninstaller, folder);
}

// The new engine in place first, the old one deleted after: a failed write leaves the old engine.
bool ReplaceEngine(const fs::path& folder, const char* oldName, const char* newName,
                   std::span<const uint8_t> engine, fs::path& written) {
  written = FileInFolder(folder, newName);
  if (!WriteEngineFile(written, engine)) return false;
  DeleteFile(FileInFolder(folder, oldName));
  return true;
}

enum class Outcome { Done, Stopped };

// The package edition: the folder renamed to the short title, the engine, System.ini, Uninstall.dat
// and shortcuts written, then the record moved to the short title's name.
Outcome UpgradePackage(const fs::path& documents, InstallRecord record, std::span<const uint8_t> engine) {
  std::optional<std::string> shortFolderName = ShortTitleFolder(InstallFolderOf(record));
  std::optional<fs::path> installFolder = ExistingInstallFolder(record);
  std::optional<fs::path> shortFolder;
  if (shortFolderName) shortFolder = platform::MapWindowsPath(Utf8(*shortFolderName), true);
  if (!installFolder || !shortFolder || !SetInstallFolder(record, *shortFolderName)) {
    Show(kMsgNoFileInfo);
    return Outcome::Stopped;
  }

  if (!RenameFolder(*installFolder, *shortFolder)) {
    // A short-title folder is in the way: its save files go back to the install folder, and the
    // folder goes when that leaves it empty.
    fs::path installData = FileInFolder(*installFolder, "data");
    fs::path shortData = FileInFolder(*shortFolder, "data");
    bool setAside = false;
    for (const char* name : kSaveFiles) setAside |= MoveSaveFile(installData, name, shortData) == SaveMove::SetAside;
    if (setAside) Show(kMsgSavesSetAside);
    DeleteFile(FileInFolder(*shortFolder, kUninstallerFile));
    RemoveEmptyFolder(shortData);
    RemoveEmptyFolder(*shortFolder);
    if (!RenameFolder(*installFolder, *shortFolder)) {
      Show(kMsgNoFileInfo);
      return Outcome::Stopped;
    }
  }
  const fs::path& folder = *shortFolder;

  // The record follows the folder at once: were a later write to fail first, the old record would
  // name a folder that is gone, and every later run would stop there. The new record is in place
  // before the old one goes, so the install is never without one.
  const bool recorded = WriteInstallRecord(RecordPath(documents, kShortTitle), record);
  if (recorded) DeleteFile(RecordPath(documents, kLongTitle));

  fs::path engineFile;
  const bool written = ReplaceEngine(folder, kOldPackageEngine, kNewPackageEngine, engine, engineFile) &&
                       WriteMainIni(folder) && ConvertMainIniToSystemIni(folder) &&
                       WriteUninstallDat(folder, Edition::Package) &&
                       RenewDesktopShortcut(kLongTitle, kShortTitle, engineFile, folder) &&
                       RenewMenuShortcuts(kLongTitle, kShortTitle, engineFile, folder);
  if (!recorded || !written) {
    Show(kMsgWriteFailed);
    return Outcome::Stopped;
  }
  return Outcome::Done;
}

// The download edition keeps its folder and record: engine, Uninstall.dat and shortcuts.
Outcome UpgradeDownload(const InstallRecord& record, std::span<const uint8_t> engine) {
  std::optional<fs::path> folder = ExistingInstallFolder(record);
  fs::path engineFile;
  if (!folder || !ReplaceEngine(*folder, kOldDownloadEngine, kNewDownloadEngine, engine, engineFile) ||
      !WriteUninstallDat(*folder, Edition::Download) ||
      !RenewDesktopShortcut(kDownloadTitle, kDownloadTitle, engineFile, *folder) ||
      !RenewMenuShortcuts(kDownloadTitle, kDownloadTitle, engineFile, *folder)) {
    Show(kMsgWriteFailed);
    return Outcome::Stopped;
  }
  return Outcome::Done;
}

}  // namespace

bool WriteEngineFile(const fs::path& target, std::span<const uint8_t> engine) {
  if (engine.empty()) return false;
  // Written as the engine writes its own files: a new file of a unique name, never through a link
  // planted beside the target, made executable before it takes the target's place.
  return platform::WriteFileWhole(target, engine, 0755);
}

int RunPatcher(std::span<const uint8_t> engine) {
  // A lock of the patcher's own name: a second patcher must not work on the same folders.
  if (!platform::AcquireSingleInstance("Rename")) return -1;

  const fs::path documents = platform::GetKnownFolder(platform::KnownFolder::Documents);
  const bool upgraded = ExistingRecord(documents, kShortTitle).has_value();
  std::optional<InstallRecord> package = upgraded ? std::nullopt : ReadRecordNamed(documents, kLongTitle);
  std::optional<InstallRecord> download = ReadRecordNamed(documents, kDownloadTitle);
  bool oldDownloadMissing = false;
  if (download) {
    std::optional<fs::path> folder = ExistingInstallFolder(*download);
    std::optional<fs::path> old;
    if (folder) old = platform::ResolvePathIn(*folder, kOldDownloadEngine, false);
    oldDownloadMissing = !old || !IsFile(*old);
  }

  if ((upgraded && (oldDownloadMissing || !download)) || (oldDownloadMissing && !package)) {
    Show(kMsgAlreadyApplied);
    return 0;
  }
  if (!package && !download) {
    Show(kMsgNotInstalled);
    return 0;
  }
  if (platform::MessageBox(platform::kNoWindow, kMsgAsk, kCaption, platform::kMbYesNo) != platform::kIdYes) return 0;

  if (package && UpgradePackage(documents, *package, engine) == Outcome::Stopped) return 0;
  if (download && UpgradeDownload(*download, engine) == Outcome::Stopped) return 0;
  Show(kMsgDone);
  // No desktop refresh follows: a freedesktop desktop watches its folder and shows new launchers itself.
  return 0;
}
