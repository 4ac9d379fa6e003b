/*
 * Turns UTF-8 names into the bytes of a Shift-JIS list and stops at the first name that breaks a
 * rule, with a message giving its number. BuildNameListFromText only splits a text into lines. The
 * rules are checked in BuildNameList, so both ways in refuse the same names.
 */
#include "tools/odnkit/name_list_writer.h"

#include <algorithm>
#include <map>

#include "platform/text.h"

namespace odnkit {
namespace {

std::nullopt_t Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return std::nullopt;
}

// The UTF-8 of `sjis` converted back: a character that code page 932 lacks came out as '?'.
bool LostCharacters(std::string_view utf8, std::string_view sjis) {
  // A '?' in the name itself counts on both sides, so "a?" passes; a lost character adds one to
  // the Shift-JIS side only. The second byte of a Shift-JIS pair is 0x40 or above and never looks
  // like '?' (0x3f).
  return std::count(sjis.begin(), sjis.end(), '?') != std::count(utf8.begin(), utf8.end(), '?');
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildNameList(std::span<const std::string> utf8Names, std::string* error) {
  if (utf8Names.size() > kNameListLines) {
    return Fail(error, std::to_string(utf8Names.size()) + " names: the engine searches only the first " +
                           std::to_string(kNameListLines) + " lines");
  }
  std::vector<uint8_t> list;
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < utf8Names.size(); ++i) {
    const std::string& name = utf8Names[i];
    const std::string where = "name " + std::to_string(i) + " (" + name + ")";
    if (name.find_first_of("\r\n") != std::string::npos) return Fail(error, where + ": holds a line end");
    const std::string sjis = platform::Utf8ToSjis(name);
    if (LostCharacters(name, sjis)) return Fail(error, where + ": has a character without a Shift-JIS code");
    // Measured after conversion: a hiragana letter of 3 UTF-8 bytes takes 2 in Shift-JIS.
    if (sjis.size() > kNameListNameLimit) return Fail(error, where + ": longer than 254 Shift-JIS bytes");
    if (!name.empty()) {
      const auto [it, fresh] = seen.emplace(name, i);
      if (!fresh) return Fail(error, where + ": already given as name " + std::to_string(it->second));
    }
    list.insert(list.end(), sjis.begin(), sjis.end());
    list.push_back('\n');
  }
  return list;
}

std::optional<std::vector<uint8_t>> BuildNameListFromText(std::string_view utf8Text, std::string* error) {
  std::vector<std::string> names;
  // An empty line keeps its number, so the lines "a", "" and "b" give b the number 2. A line feed
  // at the very end adds no further name.
  while (!utf8Text.empty()) {
    const size_t end = utf8Text.find('\n');
    std::string_view line = utf8Text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    names.emplace_back(line);
    if (end == std::string_view::npos) break;
    utf8Text.remove_prefix(end + 1);
  }
  return BuildNameList(names, error);
}

}  // namespace odnkit
