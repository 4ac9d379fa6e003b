#include "patcher/installer_files.h"

#include <optional>
#include <string>
#include <system_error>

#include "patcher/names.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

fs::path FileInFolder(const fs::path& folder, std::string_view name) {
  std::optional<fs::path> found = platform::ResolvePathIn(folder, name, true);
  return found ? *found : folder / platform::SjisToUtf8(name);
}

bool WriteMainIni(const fs::path& folder) {
  std::optional<std::vector<uint8_t>> head = odnkit::EncodeSystemIniHead(kShortTitle, kShortTitle, 1);
  return head && platform::WriteFileWhole(FileInFolder(folder, "main.ini"), *head);
}

bool ConvertMainIniToSystemIni(const fs::path& folder) {
  fs::path mainIni = FileInFolder(folder, "main.ini");
  std::optional<std::vector<uint8_t>> bytes = odnkit::ReadFileBytes(mainIni);
  if (!bytes) return false;
  // The character names are not shown by any screen; zero bytes leave them empty.
  std::optional<std::vector<uint8_t>> tail = odnkit::EncodeSystemIniTail(0, {});
  if (!tail) return false;
  bytes->insert(bytes->end(), tail->begin(), tail->end());
  if (!platform::WriteFileWhole(FileInFolder(folder, "system.ini"), *bytes)) return false;
  std::error_code ec;
  fs::remove(mainIni, ec);
  return true;
}

std::vector<uint8_t> UninstallDatBytes(Edition edition) {
  std::string text;
  auto line = [&](std::string_view s) {
    text += s;
    text += '\n';
  };
  line("dl system.ini");
  line("dl readme.txt");
  line(std::string("dl ") + kUninstallerFile);
  // Two backslashes between the folder and the name, as the uninstaller has always been given them.
  for (int n = 8; n >= 0; --n) line("dl snd\\\\data0" + std::to_string(n) + ".odn");
  line(edition == Edition::Package ? "dl Pim0738.exe" : "dl Pim0738(DL\x94\xc5).exe");
  for (int n = 7; n >= 0; --n) line("dl data0" + std::to_string(n) + ".odn");
  line("rd snd");
  line("rd data");
  return std::vector<uint8_t>(text.begin(), text.end());
}

bool WriteUninstallDat(const fs::path& folder, Edition edition) {
  return platform::WriteFileWhole(FileInFolder(folder, "Uninstall.dat"), UninstallDatBytes(edition));
}

SaveMove MoveSaveFile(const fs::path& destination, std::string_view name, const fs::path& source) {
  std::optional<fs::path> from = platform::ResolvePathIn(source, name, false);
  std::error_code ec;
  if (!from || !fs::is_regular_file(*from, ec)) return SaveMove::Nothing;
  fs::path to = FileInFolder(destination, name);
  SaveMove done = SaveMove::Moved;
  for (int n = 1; fs::exists(fs::symlink_status(to, ec)); ++n) {
    if (n > 99) return SaveMove::Failed;
    std::string aside = std::string(name) + kLeftoverSuffix + (n > 1 ? "-" + std::to_string(n) : "");
    to = FileInFolder(destination, aside);
    done = SaveMove::SetAside;
  }
  // Copied whole through a temporary file, so that a run killed meanwhile never leaves half a save
  // under a save's name; and no overwrite even here: a file that appeared meanwhile is kept as well.
  // Saves are a few hundred kilobytes; anything far larger is not one of them and stays where it is.
  constexpr uintmax_t kLargestSave = 16u << 20;
  const uintmax_t size = fs::file_size(*from, ec);
  if (ec || size > kLargestSave) return SaveMove::Failed;
  const std::optional<std::vector<uint8_t>> bytes = odnkit::ReadFileBytes(*from);
  // A run killed while writing this same name left its temporary file; no other patcher runs now.
  platform::RemoveStaleTempFilesOf(to);
  if (!bytes || !platform::CreateFileWhole(to, *bytes)) return SaveMove::Failed;
  fs::remove(*from, ec);
  return done;
}
