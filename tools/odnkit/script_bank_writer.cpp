/*
 * Supplies the rules of the script language to the shared section code and passes each bank
 * operation on to it. Source text enters through AddScriptSource, once per file, and gathers in a
 * ScriptBankSource; BuildScriptBank then turns the collected scripts into scrambled file bytes.
 * PrintScriptBank goes the other way under the same rules, so both directions agree on the header
 * word and the scrambling.
 */
#include "tools/odnkit/script_bank_writer.h"

#include "format/odn_format.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/section_source.h"

namespace odnkit {
namespace {

// An argument limit of 0 turns the counting off. With markEndsEntry false, '#' may stand between
// statements as ordinary text and no mark is added after an entry.
constexpr SectionLanguage kScriptBankLanguage{
    .headerWord = "@script",
    .sectionNoun = "script",
    .noSectionMessage = "no @script section: a bank needs at least one script",
    .largestNumber = kLargestScriptNumber,
    .nameNoun = "command name",
    .nameLimit = 63,  // the engine's longest command name
    .mark = '#',
    .markEndsEntry = false,
    .ifBlocks = false,
    .argumentLimit = 0,
    .engineReadsStrings = true,
    .characters = CharacterCheck::EachCharacter,
    .xorStart = kScriptBankXorStart,
};

}  // namespace

bool AddScriptSource(std::string_view utf8, std::string_view sourceName, ScriptBankSource& bank, std::string* error) {
  return AddSections(kScriptBankLanguage, utf8, sourceName, bank.scripts, bank.origins, error);
}

std::optional<std::vector<uint8_t>> BuildScriptBank(std::span<const std::string> sjisScripts, std::string* error) {
  return BuildSections(kScriptBankLanguage, sjisScripts, error);
}

std::optional<std::vector<uint8_t>> BuildScriptBank(const ScriptBankSource& source, std::string* error) {
  return BuildSections(kScriptBankLanguage, source.scripts, error);
}

std::optional<std::vector<uint8_t>> CompileScriptBank(std::string_view utf8, std::string* error) {
  ScriptBankSource source;
  // The fixed name makes messages begin with "source:" and the line number.
  if (!AddScriptSource(utf8, "source", source, error)) return std::nullopt;
  return BuildScriptBank(source, error);
}

void ScrambleScriptBank(std::span<uint8_t> bytes) { ScrambleFalling(bytes, kScriptBankXorStart); }

std::optional<std::string> PrintScriptBank(std::span<const uint8_t> bankFile, std::string* error) {
  return PrintSections(kScriptBankLanguage, bankFile, error);
}

}  // namespace odnkit
