// The source text of the two statement archives, the script banks and the screen scripts: numbered
// sections of statements, compiled into the Shift-JIS texts that the engine reads, archived and
// scrambled, and listed back. What sets the two apart is their SectionLanguage.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace odnkit {

// How a source's lines are held to the code page.
enum class CharacterCheck {
  EachCharacter,  // every character is UTF-8 that code page 932 has
  WholeLine,      // the line comes back unchanged from Shift-JIS
};

struct SectionLanguage {
  std::string_view headerWord;        // "@script": a section starts with "@script N"
  std::string_view sectionNoun;       // "script", in "script 3 was given before"
  std::string_view noSectionMessage;  // a source without a section
  uint32_t largestNumber;
  std::string_view nameNoun;  // how the messages call a statement's name
  size_t nameLimit;           // the engine's longest name
  // The byte that the engine looks for between statements, never inside one: the banks' branch marker
  // '#', which the source writes between statements, or the '$' that ends a screen entry, which the kit
  // writes at the end of each entry (and where a listing stops).
  char mark;
  bool markEndsEntry;
  bool ifBlocks;         // If-blocks, whose else and endif may end their name at ';'
  size_t argumentLimit;  // the numbers the engine keeps; 0 for no limit
  // The engine reads strings: a ';' inside one is text, the byte after the closing quote is passed over
  // unread. Otherwise a string is bytes like any other, and its ';' ends the statement.
  bool engineReadsStrings;
  CharacterCheck characters;
  uint8_t xorStart;  // the scrambling byte, falling by one per byte
};

// Adds the sections of one source file to `texts` (Shift-JIS text by number) and `origins` ("file:line"
// of each header); `sourceName` names the file in error messages ("name:line: ...").
bool AddSections(const SectionLanguage& language, std::string_view utf8, std::string_view sourceName,
                 std::map<uint32_t, std::string>& texts, std::map<uint32_t, std::string>& origins,
                 std::string* error);

// The texts as file bytes: an archive with offsets relative to the end of its index, scrambled. Text n
// of the list is entry n.
std::optional<std::vector<uint8_t>> BuildSections(const SectionLanguage& language, std::span<const std::string> sjis,
                                                  std::string* error);
// The same for the sections of a source, numbers without a section empty; a source without any is refused.
std::optional<std::vector<uint8_t>> BuildSections(const SectionLanguage& language,
                                                  const std::map<uint32_t, std::string>& texts, std::string* error);

// A file listed as source text, every entry as a section, converted to UTF-8.
std::optional<std::string> PrintSections(const SectionLanguage& language, std::span<const uint8_t> file,
                                         std::string* error);

}  // namespace odnkit
