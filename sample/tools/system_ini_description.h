// System.ini from a short UTF-8 description, one `key = value` a line ('#' comments):
//   title = 朝の散歩        window class and title (also the key of the settings files)
//   string1 = ...           the first string, which the engine does not use
//   screen = 1              0 for 640 x 480, 1 for 800 x 600
//   digit = 0               0 to 9, not used by the engine
//   name1 = ... name2 = ... name3 = ...   the three character names
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "tools/odnkit/system_ini_writer.h"

namespace sample {

// The content the description gives, texts converted to Shift-JIS; nothing (with the reason) when a
// line is not understood, a key is unknown or given twice, or a value does not fit.
std::optional<odnkit::SystemIniContent> ParseSystemIniDescription(std::string_view utf8, std::string* error);

}  // namespace sample
