// The pictures of the sample game's extra menu and custom choice: the menu's background and parts
// sheet, the two gallery pictures with their previews, and the choice windows. They take entries 70
// to 79 of their archives; lower entries that no other picture uses are filled with empty ones, so
// that the folders pack in entry order.
#pragma once
#include <filesystem>
#include <string>

namespace sample {

// Layout of the extra-menu parts sheet (data01.odn sprite 70), shared with the screen scripts:
// button k's normal look at (0, 40 k), its lit look at (240, 40 k), 240 x 40 each.
inline constexpr int kExtraButtonWidth = 240;
inline constexpr int kExtraButtonHeight = 40;

bool WriteExtraMenuPictures(const std::filesystem::path& folder, std::string* error);

}  // namespace sample
