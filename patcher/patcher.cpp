#include "patcher/patcher.h"

#include <cstdio>
#include <initializer_list>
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

void (*gUpgradeStepHook)(const char* step) = nullptr;

// A change made to the disk; a test's hook may stop the program here.
void Step(const char* name) {
  if (gUpgradeStepHook) gUpgradeStepHook(name);
}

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
  if (IsFile(p) && fs::remove(p, ec)) Step("deleted");
}

bool IsLink(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(p, ec);
}

// Removes a folder only when it is empty, as the system's folder removal does.
void RemoveEmptyFolder(const fs::path& p) {
  std::error_code ec;
  if (IsDirectory(p) && fs::is_empty(p, ec)) fs::remove(p, ec);
}

bool RenameFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return false;
  Step("renamed");
  return true;
}

// The temporary files that a killed run left beside the files it writes go before they are written
// again; no other patcher runs meanwhile.
void RemoveLeftoversOf(std::initializer_list<fs::path> files) {
  for (const fs::path& file : files) platform::RemoveStaleTempFilesOf(file);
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

// The desktop shortcut `oldName` becomes `newName`, only when it was there. The new one is in place
// before the old one goes: a run stopped in between finds the old one and makes the new one again.
bool RenewDesktopShortcut(const std::string& oldName, const std::string& newName, const fs::path& engine,
                          const fs::path& folder) {
  fs::path desktop = platform::GetKnownFolder(platform::KnownFolder::Desktop);
  fs::path oldLink = platform::ShortcutPath(desktop, Utf8(oldName));
  if (!platform::ShortcutExists(oldLink)) return true;
  const fs::path newLink = platform::ShortcutPath(desktop, Utf8(newName));
  RemoveLeftoversOf({newLink});
  if (!MakeShortcut(newLink, engine, folder)) return false;
  if (newLink != oldLink && platform::DeleteShortcut(oldLink)) Step("desktop shortcut deleted");
  return true;
}

// The programs-menu folder of `oldTitle` (engine and uninstaller shortcuts) becomes the folder of
// `newTitle`, only when its engine shortcut was there. The new shortcuts are in place before the old
// ones go, the engine's last of them, so that a run stopped in between does the whole again; a
// folder of the same title keeps its shortcuts' names, each replaced in place.
bool RenewMenuShortcuts(const std::string& oldTitle, const std::string& newTitle, const fs::path& engine,
                        const fs::path& folder) {
  fs::path programs = platform::GetKnownFolder(platform::KnownFolder::Programs);
  fs::path oldFolder = FileInFolder(FileInFolder(programs, kMakerFolder), oldTitle);
  fs::path oldLink = platform::ShortcutPath(oldFolder, Utf8(oldTitle));
  const bool renamed = oldTitle != newTitle;
  if (!platform::ShortcutExists(oldLink)) {
    // A run stopped after the old shortcuts went leaves their folder empty.
    if (renamed) RemoveEmptyFolder(oldFolder);
    return true;
  }
  fs::path newFolder = FileInFolder(FileInFolder(programs, kMakerFolder), newTitle);
  std::error_code ec;
  // A link at the folder's name is no folder of the game's: the link goes, never what it points to,
  // and a folder of its own takes its place, so that no launcher is written through it.
  if (IsLink(newFolder)) fs::remove(newFolder, ec);
  fs::create_directories(newFolder, ec);
  fs::path uninstaller = FileInFolder(folder, kUninstallerFile);
  const fs::path newLink = platform::ShortcutPath(newFolder, Utf8(newTitle));
  const fs::path newUninstallLink = platform::ShortcutPath(newFolder, Utf8(kUninstallerName));
  RemoveLeftoversOf({newLink, newUninstallLink});
  if (!MakeShortcut(newLink, engine, folder) || !MakeShortcut(newUninstallLink, uninstaller, folder)) return false;
  if (!renamed) return true;
  if (platform::DeleteShortcut(platform::ShortcutPath(oldFolder, Utf8(kUninstallerName)))) Step("menu shortcut deleted");
  if (platform::DeleteShortcut(oldLink)) Step("menu shortcut deleted");
  RemoveEmptyFolder(oldFolder);
  return true;
}

// The new engine in place first, the old one deleted after: a failed write leaves the old engine.
bool ReplaceEngine(const fs::path& folder, const char* oldName, const char* newName,
                   std::span<const uint8_t> engine, fs::path& written) {
  written = FileInFolder(folder, newName);
  RemoveLeftoversOf({written});
  if (!WriteEngineFile(written, engine)) return false;
  DeleteFile(FileInFolder(folder, oldName));
  return true;
}

bool WriteSystemIni(const fs::path& folder) {
  RemoveLeftoversOf({FileInFolder(folder, "main.ini"), FileInFolder(folder, "system.ini")});
  return WriteMainIni(folder) && ConvertMainIniToSystemIni(folder);
}

bool WriteUninstallList(const fs::path& folder, Edition edition) {
  RemoveLeftoversOf({FileInFolder(folder, "Uninstall.dat")});
  return WriteUninstallDat(folder, edition);
}

enum class Outcome { Done, Stopped };

// A short-title folder that is a link (or holds its data through one) is not the game's folder: what
// it points to is never moved, deleted or renamed over.
bool ShortFolderIsLink(const fs::path& shortFolder) {
  return IsLink(shortFolder) || IsLink(FileInFolder(shortFolder, "data"));
}

// A short-title folder that a stopped run renamed the install folder to: a folder of its own, with
// the old engine or the new one in it (the old one goes only once the new one is written).
bool IsRenamedInstall(const fs::path& shortFolder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(shortFolder, ec))) return false;
  for (const char* engine : {kOldPackageEngine, kNewPackageEngine}) {
    std::optional<fs::path> file = platform::ResolvePathIn(shortFolder, engine, false);
    if (file && fs::is_regular_file(fs::symlink_status(*file, ec))) return true;
  }
  return false;
}

// The package edition: the folder renamed to the short title, the engine, System.ini, Uninstall.dat
// and shortcuts written, then the record moved to the short title's name. The record moves last: until
// then the long-title record names the install, and a run after one that was stopped midway (killed,
// or a write failed) finds the renamed folder and finishes the upgrade.
Outcome UpgradePackage(const fs::path& documents, InstallRecord record, std::span<const uint8_t> engine) {
  std::optional<std::string> shortFolderName = ShortTitleFolder(InstallFolderOf(record));
  std::optional<fs::path> installFolder = ExistingInstallFolder(record);
  std::optional<fs::path> shortFolder;
  if (shortFolderName) shortFolder = platform::MapWindowsPath(Utf8(*shortFolderName), true);
  if (!shortFolder || !SetInstallFolder(record, *shortFolderName)) {
    Show(kMsgNoFileInfo);
    return Outcome::Stopped;
  }
  if (ShortFolderIsLink(*shortFolder)) {
    Show(kMsgShortFolderIsLink);
    Show(kMsgNoFileInfo);
    return Outcome::Stopped;
  }
  if (!installFolder && !IsRenamedInstall(*shortFolder)) {
    Show(kMsgNoFileInfo);
    return Outcome::Stopped;
  }

  if (installFolder && !RenameFolder(*installFolder, *shortFolder)) {
    // A short-title folder is in the way: its save files go back to the install folder, and the
    // folder goes when that leaves it empty.
    fs::path installData = FileInFolder(*installFolder, "data");
    fs::path shortData = FileInFolder(*shortFolder, "data");
    bool setAside = false;
    for (const char* name : kSaveFiles) {
      const SaveMove moved = MoveSaveFile(installData, name, shortData);
      if (moved == SaveMove::Moved || moved == SaveMove::SetAside) Step("save moved");
      setAside |= moved == SaveMove::SetAside;
    }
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

  fs::path engineFile;
  const fs::path recordFile = RecordPath(documents, kShortTitle);
  RemoveLeftoversOf({recordFile});
  const bool written = ReplaceEngine(folder, kOldPackageEngine, kNewPackageEngine, engine, engineFile) &&
                       WriteSystemIni(folder) && WriteUninstallList(folder, Edition::Package) &&
                       RenewDesktopShortcut(kLongTitle, kShortTitle, engineFile, folder) &&
                       RenewMenuShortcuts(kLongTitle, kShortTitle, engineFile, folder) &&
                       WriteInstallRecord(recordFile, record);
  if (!written) {
    Show(kMsgWriteFailed);
    return Outcome::Stopped;
  }
  DeleteFile(RecordPath(documents, kLongTitle));
  return Outcome::Done;
}

// The download edition keeps its folder and record: engine, Uninstall.dat and shortcuts. Its old engine
// goes last: while it is there a later run knows this edition still needs the upgrade, so a run
// stopped midway is finished by the next one instead of leaving launchers to a deleted engine.
Outcome UpgradeDownload(const InstallRecord& record, std::span<const uint8_t> engine) {
  std::optional<fs::path> folder = ExistingInstallFolder(record);
  fs::path engineFile;
  if (folder) {
    engineFile = FileInFolder(*folder, kNewDownloadEngine);
    RemoveLeftoversOf({engineFile});
  }
  if (!folder || !WriteEngineFile(engineFile, engine) || !WriteUninstallList(*folder, Edition::Download) ||
      !RenewDesktopShortcut(kDownloadTitle, kDownloadTitle, engineFile, *folder) ||
      !RenewMenuShortcuts(kDownloadTitle, kDownloadTitle, engineFile, *folder)) {
    Show(kMsgWriteFailed);
    return Outcome::Stopped;
  }
  DeleteFile(FileInFolder(*folder, kOldDownloadEngine));
  return Outcome::Done;
}

}  // namespace

void SetUpgradeStepHook(void (*hook)(const char* step)) { gUpgradeStepHook = hook; }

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
