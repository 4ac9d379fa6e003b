/*
 * Turns source text with numbered sections into a scrambled archive and lists such an archive as
 * source text again. A SectionLanguage holds what differs between languages. AddSections feeds the
 * lines to a SectionCompiler, a new one after each header, which checks them and gives out
 * Shift-JIS text in Finish. The texts gather by number in the caller's maps, so several files can
 * be added before BuildSections packs and scrambles them. PrintSections descrambles a copy, reads
 * its index and writes a header before each entry.
 */
#include "tools/odnkit/section_source.h"

#include <algorithm>

#include "platform/text.h"
#include "tools/odnkit/archive_index.h"
#include "tools/odnkit/archive_writer.h"

namespace odnkit {
namespace {

// Returns false in every case, so a check can report and leave in one statement. A null error just
// drops the message.
bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// Lines without their line feeds; a carriage return before a line feed is dropped.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // A line feed at the end of the text adds no empty line: "a\n\nb\n" gives "a", "" and "b". The
  // views point into the caller's text, which has to outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The length of a UTF-8 character by its first byte: 0xE7 gives 3. A byte that can't come first,
// such as 0x80, gives 0, which the caller treats as invalid.
size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

bool IsAscii(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// A line with a byte above 0x7F is walked one character at a time, so that the message can name
// the character at fault.
bool CheckEachCharacter(std::string_view line, const std::string& where, std::string* error) {
  const std::string sjis = platform::Utf8ToSjis(line);
  // The converter marks a missing character with '?'; only look closer when one may have gone missing.
  if (std::count(sjis.begin(), sjis.end(), '?') == std::count(line.begin(), line.end(), '?') && IsAscii(line))
    return true;
  for (size_t i = 0; i < line.size();) {
    const size_t length = Utf8Length(uint8_t(line[i]));
    // A character cut off by the line end fails here, before the loop below would read past the
    // line for its continuation bytes.
    bool valid = length != 0 && i + length <= line.size();
    for (size_t k = 1; valid && k < length; ++k) valid = (uint8_t(line[i + k]) & 0xC0) == 0x80;
    if (!valid) return Fail(error, where + ": the text is not UTF-8");
    const std::string_view ch = line.substr(i, length);
    // A '?' written in the source is one byte long and passes; a longer character that comes out
    // as "?" has no code.
    if (length > 1 && platform::Utf8ToSjis(ch) == "?")
      return Fail(error, where + ": '" + std::string(ch) + "' has no Shift-JIS code");
    i += length;
  }
  return true;
}

// Converts the line to Shift-JIS and back and refuses it if the result differs. This covers
// invalid UTF-8 and characters without a code in one test, but can't tell which character it was.
bool CheckWholeLine(std::string_view line, const std::string& where, std::string* error) {
  if (IsAscii(line)) return true;
  if (platform::SjisToUtf8(platform::Utf8ToSjis(line)) != line)
    return Fail(error, where + ": the line holds text that is not UTF-8 or has no Shift-JIS code");
  return true;
}

bool CheckCharacters(CharacterCheck check, std::string_view line, const std::string& where, std::string* error) {
  return check == CharacterCheck::EachCharacter ? CheckEachCharacter(line, where, error)
                                                : CheckWholeLine(line, where, error);
}

// The rest of a header line after its word; nothing when the line is no header.
std::optional<std::string_view> HeaderRest(const SectionLanguage& language, std::string_view line) {
  line = TrimLeft(line);
  // Only the start of the line is compared, so "@scripts 1" counts as a header as well;
  // ParseHeader then refuses it because no blank follows the word.
  if (line.substr(0, language.headerWord.size()) != language.headerWord) return std::nullopt;
  return line.substr(language.headerWord.size());
}

// The number of a header, with an optional comment after it.
bool ParseHeader(const SectionLanguage& language, std::string_view rest, uint32_t& number, const std::string& where,
                 std::string* error) {
  const std::string bad = "write a section header as '" + std::string(language.headerWord) + " N' with N from 0 to " +
                          std::to_string(language.largestNumber);
  if (rest.empty() || !IsBlank(rest.front())) return Fail(error, where + ": " + bad);
  rest = TrimLeft(rest);
  size_t digits = 0;
  uint64_t value = 0;
  // Reads six digits at most. A seventh stays in the rest and is refused below like any other text
  // after the number, while "10000" is read whole and fails against a largest number of 9999.
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 6) {
    value = value * 10 + uint64_t(rest[digits] - '0');
    ++digits;
  }
  rest = TrimLeft(rest.substr(digits));
  if (digits == 0 || value > language.largestNumber || !(rest.empty() || rest.substr(0, 2) == "//"))
    return Fail(error, where + ": " + bad);
  number = uint32_t(value);
  return true;
}

// The commands that open an If-block; EndStatement matches else and endif itself.
bool IsIfKeyword(std::string_view name) {
  return name == "IfFlag" || name == "IfCounter" || name == "IfLCounter" || name == "IfOmake";
}

// One section's lines, as the engine will read them: comments dropped, statements (and If-blocks)
// checked, converted.
class SectionCompiler {
 public:
  SectionCompiler(const SectionLanguage& language, std::string_view sourceName, bool allowStatements)
      : language_(language), sourceName_(sourceName), allowStatements_(allowStatements) {}

  // Runs the state machine over one line. The state lasts from call to call, so the arguments of a
  // statement may go on over several lines, but a name or a string has to end on the line where it
  // began. After a failure the compiler stands in the middle of a statement and should be dropped.
  bool AddLine(std::string_view line, size_t lineNumber, std::string* error) {
    const std::string where = Where(lineNumber);
    if (!CheckCharacters(language_.characters, line, where, error)) return false;
    const char mark = language_.mark;
    const std::string nameNoun(language_.nameNoun);
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      switch (state_) {
        case State::Gap:
          // Comments are recognised only between statements, which keeps the "//" of a web address
          // in a string. The blanks before a comment go with it: "#   // x" becomes "#".
          if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            while (!out_.empty() && IsBlank(out_.back())) out_.pop_back();
            i = line.size();
          } else if (c == '%') {
            if (!allowStatements_)
              return Fail(error,
                          where + ": a statement before the first " + std::string(language_.headerWord) + " line");
            out_ += c;
            name_.clear();
            // Starts at one because commas are counted: "a,b" has one comma and two arguments.
            arguments_ = 1;
            statementLine_ = lineNumber;
            state_ = State::Name;
          } else if (IsBlank(c) || (c == mark && !language_.markEndsEntry)) {
            // A mark gets here only if it doesn't end the entry. One that does is refused below as
            // stray text, since the entry would be cut off at it.
            out_ += c;
          } else if (line.substr(i, 3) == "\xE3\x80\x80") {  // the full-width space
            out_ += line.substr(i, 3);
            // The loop's own step passes the third byte of the space.
            i += 2;
          } else {
            return Fail(error, where + ": text outside a statement (statements start with '%'): " +
                                   std::string(line.substr(i)));
          }
          break;
        case State::Name:
          // A ';' may follow the name directly only in a language with If-blocks, for %else; and
          // %endif;. In other languages it falls to the branch below and is refused as a wrong
          // character in the name.
          if (c == '(' || (c == ';' && language_.ifBlocks)) {
            if (name_.empty()) return Fail(error, where + ": a statement without a command name");
            // The limit counts Shift-JIS bytes, so a two-byte character uses up two of them.
            if (platform::Utf8ToSjis(name_).size() > language_.nameLimit)
              return Fail(error, where + ": the " + nameNoun + " " + name_ + " is longer than " +
                                     std::to_string(language_.nameLimit) + " bytes");
            if (c == ';' && name_ != "else" && name_ != "endif")
              return Fail(error, where + ": '%" + name_ + "' needs its '(' (only else and endif end at ';')");
            out_ += name_;
            out_ += c;
            if (c == ';') {
              if (!EndStatement(where, error)) return false;
            } else {
              state_ = State::Args;
            }
          } else if (IsBlank(c) || c == ';' || c == '%' || c == mark || c == '"') {
            return Fail(error, where + ": '" + std::string(1, c) + "' in the " + nameNoun + " after '%" + name_ +
                                   "' (write the name, then '(')");
          } else {
            name_ += c;
          }
          break;
        case State::Args:
          if (c == ';') {
            out_ += c;
            if (!EndStatement(where, error)) return false;
          } else if (c == '"') {
            out_ += c;
            state_ = State::String;
          } else if (c == '%' || c == mark) {
            // Names the line where the statement began as well, since the missing ';' is usually
            // there and not at the '%' or mark that gave it away.
            return Fail(error, where + ": '" + std::string(1, c) + "' inside the statement of line " +
                                   std::to_string(statementLine_) + " (is its ';' missing?)");
          } else {
            // Commas inside a string are handled in the String state and don't count. With a limit
            // of 2, the first comma brings the count to 2 and passes, the second makes it 3 and
            // fails. A limit of 0 skips the counting.
            if (c == ',' && language_.argumentLimit != 0 && ++arguments_ > language_.argumentLimit) {
              const std::string limit = std::to_string(language_.argumentLimit);
              return Fail(error, where + ": more than " + limit + " arguments (the engine keeps " + limit + ")");
            }
            out_ += c;
          }
          break;
        case State::String:
          if (c == '"') {
            out_ += c;
            // A closing quote at the end of the line is refused too, although the arguments
            // themselves may continue on the next line.
            if (language_.engineReadsStrings && (i + 1 >= line.size() || (line[i + 1] != ',' && line[i + 1] != ')')))
              return Fail(error, where +
                                     ": write ',' or ')' right after a closing quote (the engine passes over that "
                                     "byte unread)");
            state_ = State::Args;
          } else if (c == '%' || c == mark || (c == ';' && !language_.engineReadsStrings)) {
            if (!language_.engineReadsStrings)
              return Fail(error, where + ": '" + std::string(1, c) +
                                     "' inside a string ends the statement or the entry for the engine");
            return Fail(error, where + ": '" + std::string(1, c) +
                                   "' inside a string counts as a statement start or branch marker for the engine; "
                                   "write the full-width " + (c == '%' ? "\xEF\xBC\x85" : "\xEF\xBC\x83") + " instead");
          } else {
            out_ += c;
          }
          break;
      }
    }
    if (state_ == State::Name)
      return Fail(error, where + ": the " + nameNoun + " '%" + name_ + "' is not followed by '(' on its line");
    if (state_ == State::String) return Fail(error, where + ": a string is not closed on its line");
    // Each line gives one line feed, even a last line that had none in the source. A line that
    // held only a comment stays as an empty line.
    out_ += '\n';
    return true;
  }

  // The section's Shift-JIS text once all its lines are in.
  bool Finish(std::string& sjis, std::string* error) {
    // AddLine already refuses a name or a string left open at the line end, so what is still open
    // here is a statement within its arguments.
    if (state_ != State::Gap)
      return Fail(error, Where(statementLine_) + ": the statement is not ended by ';' before its section ends");
    if (!blocks_.empty())
      return Fail(error, Where(blocks_.back().line) + ": the If-block has no endif before its section ends");
    sjis = platform::Utf8ToSjis(out_);
    return true;
  }

 private:
  enum class State { Gap, Name, Args, String };
  struct Block {
    size_t line = 0;
    bool hasElse = false;
  };
  std::string Where(size_t line) const { return std::string(sourceName_) + ":" + std::to_string(line); }

  // Runs at the ';', while name_ still holds the name of the statement just ended. The blocks form
  // a stack, so else and endif belong to the innermost open one: after
  // %IfFlag(1);%IfFlag(2);%endif; the first block is still open, and Finish reports its line.
  bool EndStatement(const std::string& where, std::string* error) {
    state_ = State::Gap;
    if (!language_.ifBlocks) return true;
    if (IsIfKeyword(name_)) {
      blocks_.push_back({statementLine_, false});
    } else if (name_ == "else") {
      if (blocks_.empty()) return Fail(error, where + ": an else outside an If-block");
      if (blocks_.back().hasElse) return Fail(error, where + ": a second else in one If-block");
      blocks_.back().hasElse = true;
    } else if (name_ == "endif") {
      if (blocks_.empty()) return Fail(error, where + ": an endif outside an If-block");
      blocks_.pop_back();
    }
    return true;
  }

  // This and sourceName_ refer to the caller's data, which has to outlive the compiler. A
  // reference member also rules out assignment, which is why AddSections builds each new compiler
  // in place.
  const SectionLanguage& language_;
  std::string_view sourceName_;
  bool allowStatements_;
  State state_ = State::Gap;
  std::string out_;
  std::string name_;
  size_t arguments_ = 1;
  // Set at the '%', so that messages about a statement over several lines can point to its start.
  size_t statementLine_ = 0;
  std::vector<Block> blocks_;
};

}  // namespace

// The maps may already hold sections from other files; origins finds a number given twice, within
// a file or across files. Sections closed before a failure stay in texts.
bool AddSections(const SectionLanguage& language, std::string_view utf8, std::string_view sourceName,
                 std::map<uint32_t, std::string>& texts, std::map<uint32_t, std::string>& origins,
                 std::string* error) {
  const std::vector<std::string_view> lines = SplitLines(utf8);
  // Takes the lines before the first header. Blanks and comments may stand there, but statements
  // are refused, and the text is dropped because number is still empty.
  std::optional<SectionCompiler> section(std::in_place, language, sourceName, false);
  std::optional<uint32_t> number;
  // Stores the text under the number of the section that has just ended, so it must run before
  // number is set to the next one.
  auto close = [&]() {
    std::string text;
    if (!section->Finish(text, error)) return false;
    if (number) texts[*number] = std::move(text);
    return true;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = std::string(sourceName) + ":" + std::to_string(i + 1);
    // Headers are looked for before the compiler sees the line. One that comes in the middle of a
    // statement therefore ends the section, and close reports the unfinished statement.
    if (std::optional<std::string_view> rest = HeaderRest(language, lines[i])) {
      uint32_t next = 0;
      if (!ParseHeader(language, *rest, next, where, error) || !close()) return false;
      if (origins.count(next) != 0)
        return Fail(error, where + ": " + std::string(language.sectionNoun) + " " + std::to_string(next) +
                               " was given before, at " + origins[next]);
      origins[next] = where;
      number = next;
      section.emplace(language, sourceName, true);
      continue;
    }
    if (!section->AddLine(lines[i], i + 1, error)) return false;
  }
  // The last section has no header after it to close it.
  return close();
}

std::optional<std::vector<uint8_t>> BuildSections(const SectionLanguage& language, std::span<const std::string> sjis,
                                                  std::string* error) {
  OdnArchiveWriter writer(OdnOffsetMode::kRelative);
  for (const std::string& text : sjis) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The compiler refuses this mark inside a section, so the one added here is the first in the
    // entry and ends it.
    if (language.markEndsEntry) bytes.push_back(uint8_t(language.mark));
    writer.AddEntry(bytes);
  }
  std::optional<std::vector<uint8_t>> file = writer.Build(error);
  // Comes last and covers the index too, because offsets can be laid out only in the plain
  // archive.
  if (file) ScrambleFalling(*file, language.xorStart);
  return file;
}

std::optional<std::vector<uint8_t>> BuildSections(const SectionLanguage& language,
                                                  const std::map<uint32_t, std::string>& texts, std::string* error) {
  // One section is enough, even with an empty text; what is refused is a source without any
  // header.
  if (texts.empty()) {
    Fail(error, std::string(language.noSectionMessage));
    return std::nullopt;
  }
  return BuildSections(language, TextsByNumber(texts), error);
}

std::optional<std::string> PrintSections(const SectionLanguage& language, std::span<const uint8_t> file,
                                         std::string* error) {
  // The scrambling works in place and the input is read-only, so it is undone on a copy. The same
  // call serves both directions, being an XOR, and has to come before the index is read.
  std::vector<uint8_t> bytes(file.begin(), file.end());
  ScrambleFalling(bytes, language.xorStart);
  std::optional<OdnIndex> index = ReadOdnIndex(bytes, OdnOffsetMode::kRelative, error);
  if (!index) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < index->entries.size(); ++i) {
    const OdnIndexEntry& entry = index->entries[i];
    std::string_view sjis(reinterpret_cast<const char*>(bytes.data() + entry.position), size_t(entry.size));
    // The engine reads a screen entry up to its first '$' (Shift-JIS trail bytes never take that value).
    if (language.markEndsEntry) sjis = sjis.substr(0, sjis.find(language.mark));
    text += std::string(language.headerWord) + " " + std::to_string(i) + "\n";
    text += platform::SjisToUtf8(sjis);
    // The next header needs a line of its own, so an entry without a final line feed gets one. The
    // last entry is left as it is, and an empty entry needs none because its own header line has
    // just ended.
    if (!sjis.empty() && sjis.back() != '\n' && i + 1 < index->entries.size()) text += '\n';
  }
  return text;
}

}  // namespace odnkit
