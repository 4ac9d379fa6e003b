#include "platform/shortcuts.h"

#include <cstdint>
#include <span>
#include <system_error>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

bool HasControlCharacter(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The escapes of a string value of a launcher file.
std::string EscapeValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  // A leading space would be taken as the padding after '='.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// The program as one quoted argument of the Exec key: inside the quotes '"', '`', '$' and '\' take a
// backslash, '%' is doubled so that it is not a field code; then the string escapes apply as well.
std::string ExecValue(std::string_view program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeValue(quoted);
}

}  // namespace

fs::path ShortcutPath(const fs::path& folder, std::string_view name) {
  return folder / (std::string(name) + ".desktop");
}

bool CreateShortcut(const fs::path& link, const Shortcut& shortcut) {
  std::string name = link.stem().string();
  const std::string target = shortcut.target.string();
  const std::string folder = shortcut.workingFolder.string();
  const std::string icon = shortcut.icon.string();
  for (std::string_view s : {std::string_view(name), std::string_view(target), std::string_view(folder),
                             std::string_view(icon), std::string_view(shortcut.description)})
    if (HasControlCharacter(s)) return false;
  if (name.empty() || target.empty()) return false;

  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + EscapeValue(name) + "\n";
  text += "Comment=" + EscapeValue(shortcut.description) + "\n";
  text += "Exec=" + ExecValue(target) + "\n";
  if (!folder.empty()) text += "Path=" + EscapeValue(folder) + "\n";
  if (!icon.empty()) text += "Icon=" + EscapeValue(icon) + "\n";
  text += "Terminal=false\n";

  // Written as every other file of the patcher: a new file of its own name beside it, never through a
  // link planted there, made executable (desktops start only launchers their owner may execute) and
  // renamed into place, so a reader never sees half a launcher.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return WriteFileWhole(link, bytes, 0755);
}

bool ShortcutExists(const fs::path& link) {
  std::error_code ec;
  return fs::is_regular_file(link, ec);
}

bool DeleteShortcut(const fs::path& link) {
  std::error_code ec;
  if (!fs::is_regular_file(link, ec)) return false;
  return fs::remove(link, ec);
}

}  // namespace platform
