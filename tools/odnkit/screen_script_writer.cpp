#include "tools/odnkit/screen_script_writer.h"

#include <algorithm>

#include "format/odn_format.h"
#include "platform/text.h"
#include "tools/odnkit/archive_index.h"
#include "tools/odnkit/archive_writer.h"

namespace odnkit {
namespace {

constexpr std::string_view kHeaderWord = "@entry";

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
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

// A line must come back unchanged from Shift-JIS: anything else is not UTF-8 or has no code there.
bool CheckCharacters(std::string_view line, const std::string& where, std::string* error) {
  if (std::all_of(line.begin(), line.end(), [](char c) { return uint8_t(c) < 0x80; })) return true;
  if (platform::SjisToUtf8(platform::Utf8ToSjis(line)) != line)
    return Fail(error, where + ": the line holds text that is not UTF-8 or has no Shift-JIS code");
  return true;
}

std::optional<std::string_view> HeaderRest(std::string_view line) {
  line = TrimLeft(line);
  if (line.substr(0, kHeaderWord.size()) != kHeaderWord) return std::nullopt;
  return line.substr(kHeaderWord.size());
}

bool ParseHeader(std::string_view rest, uint32_t& number, const std::string& where, std::string* error) {
  const std::string_view bad = "write a section header as '@entry N' with N from 0 to 9999";
  if (rest.empty() || !IsBlank(rest.front())) return Fail(error, where + ": " + std::string(bad));
  rest = TrimLeft(rest);
  size_t digits = 0;
  uint64_t value = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 6) {
    value = value * 10 + uint64_t(rest[digits] - '0');
    ++digits;
  }
  rest = TrimLeft(rest.substr(digits));
  if (digits == 0 || value > kLargestScreenEntry || !(rest.empty() || rest.substr(0, 2) == "//"))
    return Fail(error, where + ": " + std::string(bad));
  number = uint32_t(value);
  return true;
}

bool IsIfKeyword(std::string_view name) {
  return name == "IfFlag" || name == "IfCounter" || name == "IfLCounter" || name == "IfOmake";
}

// One section's lines, as the engine will read them: comments dropped, statements and blocks checked.
class SectionCompiler {
 public:
  SectionCompiler(std::string_view sourceName, bool allowStatements)
      : sourceName_(sourceName), allowStatements_(allowStatements) {}

  bool AddLine(std::string_view line, size_t lineNumber, std::string* error) {
    const std::string where = Where(lineNumber);
    if (!CheckCharacters(line, where, error)) return false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      switch (state_) {
        case State::Gap:
          if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            while (!out_.empty() && IsBlank(out_.back())) out_.pop_back();
            i = line.size();
          } else if (c == '%') {
            if (!allowStatements_) return Fail(error, where + ": a statement before the first @entry line");
            out_ += c;
            name_.clear();
            arguments_ = 1;
            statementLine_ = lineNumber;
            state_ = State::Name;
          } else if (IsBlank(c)) {
            out_ += c;
          } else if (line.substr(i, 3) == "\xE3\x80\x80") {  // the full-width space
            out_ += line.substr(i, 3);
            i += 2;
          } else {
            return Fail(error, where + ": text outside a statement (statements start with '%'): " +
                                   std::string(line.substr(i)));
          }
          break;
        case State::Name:
          if (c == '(' || c == ';') {
            if (name_.empty()) return Fail(error, where + ": a statement without a command name");
            if (platform::Utf8ToSjis(name_).size() > kScreenNameLimit)
              return Fail(error, where + ": the name " + name_ + " is longer than 255 bytes");
            if (c == ';' && name_ != "else" && name_ != "endif")
              return Fail(error, where + ": '%" + name_ + "' needs its '(' (only else and endif end at ';')");
            out_ += name_;
            out_ += c;
            if (c == ';') {
              if (!EndStatement(where, error)) return false;
            } else {
              state_ = State::Args;
            }
          } else if (IsBlank(c) || c == '%' || c == '$' || c == '"') {
            return Fail(error, where + ": '" + std::string(1, c) + "' in the name after '%" + name_ +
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
          } else if (c == '%' || c == '$') {
            return Fail(error, where + ": '" + std::string(1, c) + "' inside the statement of line " +
                                   std::to_string(statementLine_) + " (is its ';' missing?)");
          } else {
            if (c == ',' && ++arguments_ > kScreenArgumentLimit)
              return Fail(error, where + ": more than 20 arguments (the engine keeps 20)");
            out_ += c;
          }
          break;
        case State::String:
          if (c == '"') {
            state_ = State::Args;
          } else if (c == '%' || c == '$' || c == ';') {
            return Fail(error, where + ": '" + std::string(1, c) + "' inside a string ends the statement or the "
                                   "entry for the engine");
          }
          out_ += c;
          break;
      }
    }
    if (state_ == State::Name)
      return Fail(error, where + ": the name '%" + name_ + "' is not followed by '(' on its line");
    if (state_ == State::String) return Fail(error, where + ": a string is not closed on its line");
    out_ += '\n';
    return true;
  }

  bool Finish(std::string& sjis, std::string* error) {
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

  bool EndStatement(const std::string& where, std::string* error) {
    state_ = State::Gap;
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

  std::string_view sourceName_;
  bool allowStatements_;
  State state_ = State::Gap;
  std::string out_;
  std::string name_;
  size_t arguments_ = 1;
  size_t statementLine_ = 0;
  std::vector<Block> blocks_;
};

}  // namespace

bool AddScreenScriptSource(std::string_view utf8, std::string_view sourceName, ScreenScriptSource& file,
                           std::string* error) {
  const std::vector<std::string_view> lines = SplitLines(utf8);
  std::optional<SectionCompiler> section(std::in_place, sourceName, false);
  std::optional<uint32_t> number;
  auto close = [&]() {
    std::string text;
    if (!section->Finish(text, error)) return false;
    if (number) file.entries[*number] = std::move(text);
    return true;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = std::string(sourceName) + ":" + std::to_string(i + 1);
    if (std::optional<std::string_view> rest = HeaderRest(lines[i])) {
      uint32_t next = 0;
      if (!ParseHeader(*rest, next, where, error) || !close()) return false;
      if (file.origins.count(next) != 0)
        return Fail(error, where + ": entry " + std::to_string(next) + " was given before, at " + file.origins[next]);
      file.origins[next] = where;
      number = next;
      section.emplace(sourceName, true);
      continue;
    }
    if (!section->AddLine(lines[i], i + 1, error)) return false;
  }
  return close();
}

std::optional<std::vector<uint8_t>> BuildScreenScripts(std::span<const std::string> sjisEntries, std::string* error) {
  OdnArchiveWriter writer(OdnOffsetMode::kRelative);
  for (const std::string& text : sjisEntries) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back('$');
    writer.AddEntry(bytes);
  }
  std::optional<std::vector<uint8_t>> file = writer.Build(error);
  if (file) ScrambleScreenScripts(*file);
  return file;
}

std::optional<std::vector<uint8_t>> BuildScreenScripts(const ScreenScriptSource& source, std::string* error) {
  if (source.entries.empty()) {
    Fail(error, "no @entry section: data06.odn needs at least one entry");
    return std::nullopt;
  }
  return BuildScreenScripts(TextsByNumber(source.entries), error);
}

std::optional<std::vector<uint8_t>> CompileScreenScripts(std::string_view utf8, std::string* error) {
  ScreenScriptSource source;
  if (!AddScreenScriptSource(utf8, "source", source, error)) return std::nullopt;
  return BuildScreenScripts(source, error);
}

void ScrambleScreenScripts(std::span<uint8_t> bytes) { ScrambleFalling(bytes, kScreenScriptXorStart); }

std::optional<std::string> PrintScreenScripts(std::span<const uint8_t> file, std::string* error) {
  std::vector<uint8_t> bytes(file.begin(), file.end());
  ScrambleScreenScripts(bytes);
  std::optional<OdnIndex> index = ReadOdnIndex(bytes, OdnOffsetMode::kRelative, error);
  if (!index) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < index->entries.size(); ++i) {
    const OdnIndexEntry& entry = index->entries[i];
    std::string_view sjis(reinterpret_cast<const char*>(bytes.data() + entry.position), size_t(entry.size));
    // The engine reads an entry up to its first '$' (Shift-JIS trail bytes never take that value).
    sjis = sjis.substr(0, sjis.find('$'));
    text += std::string(kHeaderWord) + " " + std::to_string(i) + "\n";
    text += platform::SjisToUtf8(sjis);
    if (!sjis.empty() && sjis.back() != '\n' && i + 1 < index->entries.size()) text += '\n';
  }
  return text;
}

}  // namespace odnkit
