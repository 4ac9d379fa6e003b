// Requests to the desktop shell: open a document or a web address, explore a folder.
#pragma once
#include <filesystem>
#include <string_view>

namespace platform {

// Opens a web address (http or https only) or a file of the game folder (Shift-JIS name) with the
// desktop's handler. Refused targets return false and start nothing.
bool ShellOpen(std::string_view target);
// Shows a folder of the host (a mounted drive's folder) in the file browser.
bool ShellExplore(const std::filesystem::path& folder);

}  // namespace platform
