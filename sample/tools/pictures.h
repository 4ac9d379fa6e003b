// The sample game's pictures, drawn in code: the backgrounds of Data00.odn, the rule masks of
// Data07.odn, the sprites of data01.odn (the interface parts sheet, the two characters and the shop
// sign) and the free-parts pictures of data08.odn.
#pragma once
#include <filesystem>
#include <string>

#include "sample/tools/canvas.h"

namespace sample {

// Screen sizes of every picture of the game.
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

Canvas DrawPartsSheet();

// Writes the PNG files of each archive into one folder each, named by entry number ("03.png"), so
// that `odnpack build` packs a folder in entry order: folder/screens, folder/rules, folder/sprites,
// folder/freeparts.
bool WritePictures(const std::filesystem::path& folder, std::string* error);

}  // namespace sample
