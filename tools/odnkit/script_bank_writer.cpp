#include "tools/odnkit/script_bank_writer.h"

#include <algorithm>

#include "format/odn_format.h"
#include "platform/text.h"
#include "tools/odnkit/archive_index.h"
#include "tools/odnkit/archive_writer.h"

namespace odnkit {
namespace {

constexpr std::string_view kHeaderWord = "@script";
constexpr size_t kNameLimit = 63;  // the engine's longest command name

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

size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Every character of the line must be UTF-8 that code page 932 has.
bool CheckCharacters(std::string_view line, const std::string& where, std::string* error) {
  const std::string sjis = platform::Utf8ToSjis(line);
  // The converter marks a missing character with '?'; only look closer when one may have gone missing.
  if (std::count(sjis.begin(), sjis.end(), '?') == std::count(line.begin(), line.end(), '?')) {
    bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (ascii) return true;
  }
  for (size_t i = 0; i < line.size();) {
    const size_t length = Utf8Length(uint8_t(line[i]));
    bool valid = length != 0 && i + length <= line.size();
    for (size_t k = 1; valid && k < length; ++k) valid = (uint8_t(line[i + k]) & 0xC0) == 0x80;
    if (!valid) return Fail(error, where + ": the text is not UTF-8");
    const std::string_view ch = line.substr(i, length);
    if (length > 1 && platform::Utf8ToSjis(ch) == "?")
      return Fail(error, where + ": '" + std::string(ch) + "' has no Shift-JIS code");
    i += length;
  }
  return true;
}

// Parses "@script N" with an optional comment after it; nothing when the line is no header.
std::optional<std::string_view> HeaderRest(std::string_view line) {
  line = TrimLeft(line);
  if (line.substr(0, kHeaderWord.size()) != kHeaderWord) return std::nullopt;
  return line.substr(kHeaderWord.size());
}

bool ParseHeader(std::string_view rest, uint32_t& number, const std::string& where, std::string* error) {
  const std::string_view bad = "write a section header as '@script N' with N from 0 to 9999";
  if (rest.empty() || !IsBlank(rest.front())) return Fail(error, where + ": " + std::string(bad));
  rest = TrimLeft(rest);
  size_t digits = 0;
  uint64_t value = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 6) {
    value = value * 10 + uint64_t(rest[digits] - '0');
    ++digits;
  }
  rest = TrimLeft(rest.substr(digits));
  if (digits == 0 || value > kLargestScriptNumber || !(rest.empty() || rest.substr(0, 2) == "//"))
    return Fail(error, where + ": " + std::string(bad));
  number = uint32_t(value);
  return true;
}

// One section's lines, as the engine will read them: comments dropped, statements checked, converted.
class SectionCompiler {
 public:
  SectionCompiler(std::string_view sourceName, bool allowStatements)
      : sourceName_(sourceName), allowStatements_(allowStatements) {}

  bool AddLine(std::string_view line, size_t lineNumber, std::string* error) {
    if (!CheckCharacters(line, Where(lineNumber), error)) return false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      switch (state_) {
        case State::Gap:
          if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            while (!out_.empty() && IsBlank(out_.back())) out_.pop_back();
            i = line.size();
          } else if (c == '%') {
            if (!allowStatements_) return Fail(error, Where(lineNumber) + ": a statement before the first @script line");
            out_ += c;
            name_.clear();
            statementLine_ = lineNumber;
            state_ = State::Name;
          } else if (IsBlank(c) || c == '#') {
            out_ += c;
          } else if (line.substr(i, 3) == "\xE3\x80\x80") {  // the full-width space
            out_ += line.substr(i, 3);
            i += 2;
          } else {
            return Fail(error, Where(lineNumber) + ": text outside a statement (statements start with '%'): " +
                                   std::string(line.substr(i)));
          }
          break;
        case State::Name:
          if (c == '(') {
            if (name_.empty()) return Fail(error, Where(lineNumber) + ": a statement without a command name");
            if (platform::Utf8ToSjis(name_).size() > kNameLimit)
              return Fail(error, Where(lineNumber) + ": the command name " + name_ + " is longer than 63 bytes");
            out_ += name_;
            out_ += c;
            state_ = State::Args;
          } else if (IsBlank(c) || c == ';' || c == '%' || c == '#' || c == '"') {
            return Fail(error, Where(lineNumber) + ": '" + std::string(1, c) + "' in the command name after '%" +
                                   name_ + "' (write the name, then '(')");
          } else {
            name_ += c;
          }
          break;
        case State::Args:
          if (c == ';') {
            out_ += c;
            state_ = State::Gap;
          } else if (c == '"') {
            out_ += c;
            state_ = State::String;
          } else if (c == '%' || c == '#') {
            return Fail(error, Where(lineNumber) + ": '" + std::string(1, c) + "' inside the statement of line " +
                                   std::to_string(statementLine_) + " (is its ';' missing?)");
          } else {
            out_ += c;
          }
          break;
        case State::String:
          if (c == '"') {
            out_ += c;
            if (i + 1 >= line.size() || (line[i + 1] != ',' && line[i + 1] != ')'))
              return Fail(error, Where(lineNumber) +
                                     ": write ',' or ')' right after a closing quote (the engine passes over that "
                                     "byte unread)");
            state_ = State::Args;
          } else if (c == '%' || c == '#') {
            return Fail(error, Where(lineNumber) + ": '" + std::string(1, c) +
                                   "' inside a string counts as a statement start or branch marker for the engine; "
                                   "write the full-width " + (c == '%' ? "\xEF\xBC\x85" : "\xEF\xBC\x83") + " instead");
          } else {
            out_ += c;
          }
          break;
      }
    }
    if (state_ == State::Name)
      return Fail(error, Where(lineNumber) + ": the command name '%" + name_ + "' is not followed by '(' on its line");
    if (state_ == State::String) return Fail(error, Where(lineNumber) + ": a string is not closed on its line");
    out_ += '\n';
    return true;
  }

  // The section's Shift-JIS text once all its lines are in.
  bool Finish(std::string& sjis, std::string* error) {
    if (state_ != State::Gap)
      return Fail(error, Where(statementLine_) + ": the statement is not ended by ';' before its section ends");
    sjis = platform::Utf8ToSjis(out_);
    return true;
  }

 private:
  enum class State { Gap, Name, Args, String };
  std::string Where(size_t line) const { return std::string(sourceName_) + ":" + std::to_string(line); }

  std::string_view sourceName_;
  bool allowStatements_;
  State state_ = State::Gap;
  std::string out_;
  std::string name_;
  size_t statementLine_ = 0;
};

}  // namespace

bool AddScriptSource(std::string_view utf8, std::string_view sourceName, ScriptBankSource& bank, std::string* error) {
  const std::vector<std::string_view> lines = SplitLines(utf8);
  std::optional<SectionCompiler> section(std::in_place, sourceName, false);
  std::optional<uint32_t> number;
  auto close = [&]() {
    std::string text;
    if (!section->Finish(text, error)) return false;
    if (number) bank.scripts[*number] = std::move(text);
    return true;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = std::string(sourceName) + ":" + std::to_string(i + 1);
    if (std::optional<std::string_view> rest = HeaderRest(lines[i])) {
      uint32_t next = 0;
      if (!ParseHeader(*rest, next, where, error) || !close()) return false;
      if (bank.origins.count(next) != 0)
        return Fail(error, where + ": script " + std::to_string(next) + " was given before, at " + bank.origins[next]);
      bank.origins[next] = where;
      number = next;
      section.emplace(sourceName, true);
      continue;
    }
    if (!section->AddLine(lines[i], i + 1, error)) return false;
  }
  return close();
}

std::optional<std::vector<uint8_t>> BuildScriptBank(std::span<const std::string> sjisScripts, std::string* error) {
  OdnArchiveWriter writer(OdnOffsetMode::kRelative);
  for (const std::string& text : sjisScripts)
    writer.AddEntry(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  std::optional<std::vector<uint8_t>> bank = writer.Build(error);
  if (bank) ScrambleScriptBank(*bank);
  return bank;
}

std::optional<std::vector<uint8_t>> BuildScriptBank(const ScriptBankSource& source, std::string* error) {
  if (source.scripts.empty()) {
    Fail(error, "no @script section: a bank needs at least one script");
    return std::nullopt;
  }
  return BuildScriptBank(TextsByNumber(source.scripts), error);
}

std::optional<std::vector<uint8_t>> CompileScriptBank(std::string_view utf8, std::string* error) {
  ScriptBankSource source;
  if (!AddScriptSource(utf8, "source", source, error)) return std::nullopt;
  return BuildScriptBank(source, error);
}

void ScrambleScriptBank(std::span<uint8_t> bytes) { ScrambleFalling(bytes, kScriptBankXorStart); }

std::optional<std::string> PrintScriptBank(std::span<const uint8_t> bankFile, std::string* error) {
  std::vector<uint8_t> bytes(bankFile.begin(), bankFile.end());
  ScrambleScriptBank(bytes);
  std::optional<OdnIndex> index = ReadOdnIndex(bytes, OdnOffsetMode::kRelative, error);
  if (!index) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < index->entries.size(); ++i) {
    const OdnIndexEntry& entry = index->entries[i];
    const std::string_view sjis(reinterpret_cast<const char*>(bytes.data() + entry.position), size_t(entry.size));
    text += std::string(kHeaderWord) + " " + std::to_string(i) + "\n";
    text += platform::SjisToUtf8(sjis);
    if (!sjis.empty() && sjis.back() != '\n' && i + 1 < index->entries.size()) text += '\n';
  }
  return text;
}

}  // namespace odnkit
