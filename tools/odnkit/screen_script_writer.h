// Writer of the screen scripts data06.odn, from UTF-8 source text, and the reverse listing of the file
// as source text.
//
// Source format. One or more UTF-8 files; each holds numbered sections:
//
//   // The title menu.                   a comment: from // to the end of the line, outside statements
//   @entry 0                             starts entry 0; a line of its own (a comment may follow)
//   %LoadFile(0,3);                      statements exactly as the engine reads them
//   %IfFlag(4,0);                        If-blocks; else and endif may be written without a list
//     %SetMenu(10,20,100,30,0,0,5,0);
//   %else;
//   %endif;
//
// An entry is the text from its @entry line to the next one; numbers 0 to 9999, in any order, each once
// over all files. A number without a section is an empty entry. The kit ends every entry with the '$'
// that ends it for the engine, and refuses what the engine would silently misread:
//   - text outside a statement (the engine passes over it unseen);
//   - a command name that is empty, holds blanks or line ends, or is 256 bytes or longer;
//   - a statement without its '(' (only else and endif may end their name at ';');
//   - a '%' or '$' inside a statement, or a ';' inside a string (they end the statement or the entry);
//   - more than 20 arguments outside strings (the engine keeps 20);
//   - a statement not ended by ';' before its section ends;
//   - an If-block without its endif, an else or endif outside a block, a second else in a block;
//   - a character that code page 932 lacks.
// Comments are dropped; everything else, line ends and indentation included, is kept as written and
// converted to Shift-JIS. The file is an archive with offsets relative to the end of its index,
// scrambled with a byte that starts at kScreenScriptXorStart and falls by one per byte.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace odnkit {

inline constexpr uint32_t kLargestScreenEntry = 9999;
inline constexpr size_t kScreenNameLimit = 255;     // the engine's longest statement name
inline constexpr size_t kScreenArgumentLimit = 20;  // the arguments the engine keeps

// The entries of one file, Shift-JIS text by number (without their closing '$').
struct ScreenScriptSource {
  std::map<uint32_t, std::string> entries;
  std::map<uint32_t, std::string> origins;  // "file:line" of each @entry line, for messages
};

// Adds the sections of one source file; `sourceName` names it in error messages ("name:line: ...").
bool AddScreenScriptSource(std::string_view utf8, std::string_view sourceName, ScreenScriptSource& file,
                           std::string* error = nullptr);

// The entries as data06.odn bytes (index, texts each closed by '$', scrambled). Text n of the list is
// entry n; the texts are taken as they are.
std::optional<std::vector<uint8_t>> BuildScreenScripts(std::span<const std::string> sjisEntries,
                                                       std::string* error = nullptr);
std::optional<std::vector<uint8_t>> BuildScreenScripts(const ScreenScriptSource& source,
                                                       std::string* error = nullptr);
// One source text straight to file bytes.
std::optional<std::vector<uint8_t>> CompileScreenScripts(std::string_view utf8, std::string* error = nullptr);

// The scrambling; applied twice it gives the bytes back.
void ScrambleScreenScripts(std::span<uint8_t> bytes);

// A data06.odn listed as source text: every entry as an @entry section up to the '$' that ends it for
// the engine, converted to UTF-8. For a file that the kit compiled, building the listing again gives the
// same file.
std::optional<std::string> PrintScreenScripts(std::span<const uint8_t> file, std::string* error = nullptr);

}  // namespace odnkit
