/*
 * Describes the screen script format as one table of rules and hands it to the section code, which
 * does the reading, building and listing. Since adding, building and printing all take the same
 * table, a change to a rule reaches them together. Source text goes first into a
 * ScreenScriptSource, which can gather several files, and is built from there.
 */
#include "tools/odnkit/screen_script_writer.h"

#include "format/odn_format.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/section_source.h"

namespace odnkit {
namespace {

constexpr SectionLanguage kScreenScriptLanguage{
    .headerWord = "@entry",
    .sectionNoun = "entry",
    .noSectionMessage = "no @entry section: data06.odn needs at least one entry",
    .largestNumber = kLargestScreenEntry,
    .nameNoun = "name",
    .nameLimit = kScreenNameLimit,
    .mark = '$',
    .markEndsEntry = true,
    .ifBlocks = true,
    .argumentLimit = kScreenArgumentLimit,
    .engineReadsStrings = false,
    .characters = CharacterCheck::WholeLine,
    .xorStart = kScreenScriptXorStart,
};

}  // namespace

bool AddScreenScriptSource(std::string_view utf8, std::string_view sourceName, ScreenScriptSource& file,
                           std::string* error) {
  return AddSections(kScreenScriptLanguage, utf8, sourceName, file.entries, file.origins, error);
}

std::optional<std::vector<uint8_t>> BuildScreenScripts(std::span<const std::string> sjisEntries, std::string* error) {
  return BuildSections(kScreenScriptLanguage, sjisEntries, error);
}

std::optional<std::vector<uint8_t>> BuildScreenScripts(const ScreenScriptSource& source, std::string* error) {
  return BuildSections(kScreenScriptLanguage, source.entries, error);
}

// "source" stands in for a file name, so messages here begin with "source:".
std::optional<std::vector<uint8_t>> CompileScreenScripts(std::string_view utf8, std::string* error) {
  ScreenScriptSource source;
  if (!AddScreenScriptSource(utf8, "source", source, error)) return std::nullopt;
  return BuildScreenScripts(source, error);
}

// Must start from the same byte as `xorStart` in the table, or it would not undo what building a
// file did.
void ScrambleScreenScripts(std::span<uint8_t> bytes) { ScrambleFalling(bytes, kScreenScriptXorStart); }

std::optional<std::string> PrintScreenScripts(std::span<const uint8_t> file, std::string* error) {
  return PrintSections(kScreenScriptLanguage, file, error);
}

}  // namespace odnkit
