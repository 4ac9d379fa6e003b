// Writer of the name lists data01.lst and data05.lst, which turn a picture name of a script into an
// archive entry number: one Shift-JIS name per line, each ended by a single line feed. The engine finds
// the name on 0-based line k as entry base + k and searches the first 101 lines only.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace odnkit {

inline constexpr size_t kNameListLines = 101;
inline constexpr size_t kNameListNameLimit = 254;  // bytes of a name; with its line feed 255

// The list file for UTF-8 names, in line order. Refused: more names than the engine searches, a name with
// a line end in it or longer than 254 Shift-JIS bytes, a character code page 932 lacks, and a name given
// twice (the engine would never find the second). Empty names are allowed, to keep numbers free.
std::optional<std::vector<uint8_t>> BuildNameList(std::span<const std::string> utf8Names,
                                                  std::string* error = nullptr);
// The same from a UTF-8 text of one name per line (LF or CR LF line ends; no comments, so that the line
// number of a name is its entry offset).
std::optional<std::vector<uint8_t>> BuildNameListFromText(std::string_view utf8Text, std::string* error = nullptr);

}  // namespace odnkit
