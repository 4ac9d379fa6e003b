// Writer of the script banks data02.odn (system scripts) and data03.odn (scenario scripts), from UTF-8
// source text, and the reverse listing of a bank as source text.
//
// Source format. One or more UTF-8 files; each holds numbered sections:
//
//   // The title screen.                 a comment: from // to the end of the line, outside statements
//   @script 0                            starts script 0; a line of its own (a comment may follow)
//   %SetFlag(12);                        statements exactly as the engine reads them
//   %GetFlag(12);
//   #                                    branch markers between statements
//     %LoadScript(3);
//   #
//     %SetTitle("第一話");
//
// A script is the text from its @script line to the next one; numbers 0 to 9999, in any order, each once
// over all files. A number without a section is an empty script, which the engine runs on from into the
// next one. Between statements only blanks, line ends, '#' and comments may stand (a stray word would be
// passed over by the engine unseen). The kit refuses what the engine would silently misread:
//   - a command name that is empty, holds blanks or line ends, or is 64 bytes or longer;
//   - a '%' or '#' inside a statement or a string (the engine's skips count them as statement starts and
//     branch markers, so a missing ';' or a "100%" breaks the jumps);
//   - a string not closed on its line, or a closing quote not followed at once by ',' or ')' (the
//     engine passes over that byte unread);
//   - a statement not ended by ';' before its section ends;
//   - a character that code page 932 lacks.
// Comments are dropped; everything else, line ends and indentation included, is kept as written and
// converted to Shift-JIS. The bank is an archive with offsets relative to the end of its index,
// scrambled with a byte that starts at kScriptBankXorStart and falls by one per byte.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace odnkit {

inline constexpr uint32_t kLargestScriptNumber = 9999;

// The scripts of one bank, Shift-JIS text by number.
struct ScriptBankSource {
  std::map<uint32_t, std::string> scripts;
  std::map<uint32_t, std::string> origins;  // "file:line" of each @script line, for messages
};

// Adds the sections of one source file; `sourceName` names it in error messages ("name:line: ...").
bool AddScriptSource(std::string_view utf8, std::string_view sourceName, ScriptBankSource& bank,
                     std::string* error = nullptr);

// The scripts as bank file bytes (index, texts, scrambled). Script n of the list is script n of the bank.
std::optional<std::vector<uint8_t>> BuildScriptBank(std::span<const std::string> sjisScripts,
                                                    std::string* error = nullptr);
std::optional<std::vector<uint8_t>> BuildScriptBank(const ScriptBankSource& source, std::string* error = nullptr);
// One source text straight to bank bytes.
std::optional<std::vector<uint8_t>> CompileScriptBank(std::string_view utf8, std::string* error = nullptr);

// The bank scrambling; applied twice it gives the bytes back.
void ScrambleScriptBank(std::span<uint8_t> bytes);

// A bank file listed as source text: every script as an @script section, its text converted to UTF-8.
// For a bank that the kit compiled, building the listing again gives the same bank.
std::optional<std::string> PrintScriptBank(std::span<const uint8_t> bankFile, std::string* error = nullptr);

}  // namespace odnkit
