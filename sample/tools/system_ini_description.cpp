/*
 * Parses the text one line at a time into a SystemIniContent and gives up at the first line it
 * cannot take, with the line's number in the message. Values are converted to Shift-JIS before
 * their length is checked, since the limits count those bytes. The title and string1 are settled
 * after the last line, so the keys may come in any order.
 */
#include "sample/tools/system_ini_description.h"

#include <set>

#include "platform/text.h"

namespace sample {
namespace {

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Takes exactly one character, so "10" fails whatever `largest` is; `out` is left alone on
// failure.
bool ParseDigit(std::string_view value, int largest, uint8_t& out) {
  if (value.size() != 1 || value[0] < '0' || value[0] - '0' > largest) return false;
  out = uint8_t(value[0] - '0');
  return true;
}

}  // namespace

std::optional<odnkit::SystemIniContent> ParseSystemIniDescription(std::string_view utf8, std::string* error) {
  odnkit::SystemIniContent content;
  std::set<std::string, std::less<>> seen;
  size_t lineNumber = 0;
  // `start` passes size() once the last line is read, so a text without a final newline still
  // gives its last line.
  for (size_t start = 0; start <= utf8.size();) {
    size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    const auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("want key = value");
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (!seen.insert(std::string(key)).second) return fail("the key " + std::string(key) + " is given twice");
    const std::string sjis = platform::Utf8ToSjis(value);
    // Turning the text back shows whether the conversion lost anything.
    if (platform::SjisToUtf8(sjis) != value) return fail("the value has a character that Shift-JIS lacks");
    if (key == "title" || key == "string1") {
      if (sjis.empty() || sjis.size() > odnkit::kSystemIniStringLongest)
        return fail(std::string(key) + " must hold 1 to 47 Shift-JIS bytes");
      (key == "title" ? content.title : content.string1) = sjis;
    } else if (key == "screen") {
      if (!ParseDigit(value, 1, content.screen)) return fail("screen is 0 or 1");
    } else if (key == "digit") {
      if (!ParseDigit(value, 9, content.digit)) return fail("digit is 0 to 9");
    } else if (key == "name1" || key == "name2" || key == "name3") {
      if (sjis.size() >= odnkit::kSystemIniNameBytes) return fail("a name holds at most 47 Shift-JIS bytes");
      // key[4] is the digit after "name": name3 gives index 2. An empty name is allowed, unlike an
      // empty title.
      content.names[size_t(key[4] - '1')] = sjis;
    } else {
      return fail("unknown key " + std::string(key));
    }
  }
  if (content.title.empty()) {
    *error = "the description names no title";
    return std::nullopt;
  }
  if (content.string1.empty()) content.string1 = content.title;
  return content;
}

}  // namespace sample
