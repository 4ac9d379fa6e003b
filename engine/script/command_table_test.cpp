// The fuzz dictionaries against the tables: a command or keyword the dictionary lacks is one the
// fuzzers find only by chance, so its handler goes unfuzzed.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/screens/menu_screens.h"
#include "engine/screens/window_layout.h"
#include "engine/script/interpreter.h"

namespace {

// The entries of a libFuzzer dictionary: each line's quoted text with its escapes (\\, \" and \xAB)
// undone; comments and blank lines left out.
std::set<std::string> DictionaryEntries(const std::string& file) {
  std::ifstream in(std::string(PIM_FUZZ_DICTIONARIES) + "/" + file);
  EXPECT_TRUE(in) << file;
  std::set<std::string> entries;
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find('"'), close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close == open) continue;
    std::string entry;
    for (size_t i = open + 1; i < close; ++i) {
      if (line[i] != '\\' || i + 1 >= close) {
        entry += line[i];
      } else if (line[i + 1] == 'x' && i + 3 < close) {
        entry += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        entry += line[++i];
      }
    }
    entries.insert(entry);
  }
  return entries;
}

TEST(FuzzDictionaries, TheScriptDictionaryHoldsEveryCommand) {
  const std::set<std::string> script = DictionaryEntries("script.dict");
  ASSERT_FALSE(ScriptCommandTable().empty());
  for (const std::span<const CommandEntry> table : {ScriptCommandTable(), SkipOnlyCommandTable()})
    for (const CommandEntry& entry : table)
      EXPECT_TRUE(script.count("%" + std::string(entry.name) + "(")) << entry.name << " is not in script.dict";
}

TEST(FuzzDictionaries, TheScreenDictionaryHoldsEveryKeywordOfTheTables) {
  const std::set<std::string> screen = DictionaryEntries("screen.dict");
  std::vector<std::string_view> keywords = MenuKeywordNames();
  const std::vector<std::string_view> buttons = WindowButtonKeywordNames();
  keywords.insert(keywords.end(), buttons.begin(), buttons.end());
  ASSERT_FALSE(keywords.empty());
  for (std::string_view name : keywords)
    EXPECT_TRUE(screen.count(std::string(name) + "(")) << name << " is not in screen.dict";
}

}  // namespace
