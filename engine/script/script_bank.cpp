/*
 * Keeps two script archives in memory, descrambled and indexed, and moves one shared read cursor
 * through the active one. A file is read whole, descrambled and checked before it replaces a bank.
 * Base, end and cursor are raw pointers into the active bank's vector, so code that replaces or
 * frees a bank has to re-point or clear them too. Jumps, skips and seeks move the cursor, while
 * the lookups that take a bank id only read.
 */
#include "engine/script/script_bank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/core/archive_reader.h"
#include "engine/core/fatal_error.h"
#include "format/odn_format.h"
#include "platform/files.h"

ScriptBank gSystemBank;
ScriptBank gScenarioBank;
const uint8_t* gScriptBankBase = nullptr;
const uint8_t* gScriptBankEnd = nullptr;
const uint8_t* gScriptCursor = nullptr;
uint8_t gActiveBank = ScriptBankSystem;

uint8_t gInCalledScript = 0;
const uint8_t* gCallReturnCursor = nullptr;
uint8_t gCallReturnBank = ScriptBankSystem;
std::array<int32_t, 4> gCallReturn{};

namespace {

// The error codes of the missing-bank box: no such file, and listed but unreadable.
constexpr uint32_t kNotFoundError = 0x08579502;
constexpr uint32_t kUnreadableError = 0x18579502;

constexpr size_t kListLineLimit = 254;  // bytes of a name line before its line feed
constexpr int kListLinesSearched = 101;

ScriptBank& Bank(int id) { return id == ScriptBankSystem ? gSystemBank : gScenarioBank; }

const uint8_t* BankBegin(const ScriptBank& bank) { return bank.bytes.data(); }
const uint8_t* BankEnd(const ScriptBank& bank) { return bank.bytes.data() + bank.bytes.size(); }

// The comparison is strict, so a record that points at the very end of the texts is no script:
// with dataStart 64, 80 bytes in all and offset 16, 64 + 16 is not below 80.
bool HasScript(const ScriptBank& bank, int n) {
  return n >= 0 && size_t(n) < bank.offsets.size() && bank.dataStart + bank.offsets[size_t(n)] < bank.bytes.size();
}

// The index must end inside the file, read as lower-case hex only (the writer emits nothing else, and a
// record that reads otherwise is damage), and point only inside the texts. An offset equal to the
// texts' size is allowed: the kit closes its index with such a record (an empty last script).
bool ParseIndex(ScriptBank& bank) {
  std::optional<OdnIndex> index = ReadOdnIndex(bank.bytes);
  if (!index) return false;
  bank.offsets = std::move(index->offsets);
  bank.dataStart = size_t(index->dataStart);
  const size_t textSize = bank.bytes.size() - bank.dataStart;
  return std::all_of(bank.offsets.begin(), bank.offsets.end(), [&](uint32_t o) { return o <= textSize; });
}

// The mask drops by one per byte and wraps from 0 to 255. XOR undoes itself, so the same pass also
// scrambles.
void Descramble(std::span<uint8_t> bytes) {
  uint8_t mask = odnkit::kScriptBankXorStart;
  for (uint8_t& b : bytes) b ^= mask--;
}

// The box says only which code; stderr also says which file and what is wrong with it.
void ShowBankError(const char* name, uint32_t code, const char* why) {
  std::fprintf(stderr, "Pim0738: %s %s\n", name, why);
  ReportMissingArchive(code);
}

// One bank file into its bank. On Linux the listing and both ways of opening come down to one size and
// one read; the two error codes still tell a missing file from one that cannot be read.
bool ReadBankFile(const char* name, ScriptBankId id) {
  const std::optional<std::filesystem::path> path = platform::ResolveGamePath(name);
  if (!path) {
    ShowBankError(name, kNotFoundError, "is missing");
    return false;
  }
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(*path, ec);
  // On failure file_size returns the largest uintmax_t, so size counts only while ec is clear.
  const uintmax_t size = regular ? std::filesystem::file_size(*path, ec) : 0;
  if (regular && !ec && size > kArchiveReadLimit) {
    ShowBankError(name, kUnreadableError, "is larger than any game's script file");
    return false;
  }
  std::FILE* f = regular && !ec ? std::fopen(path->c_str(), "rb") : nullptr;
  if (!f) {
    ShowBankError(name, kUnreadableError, regular ? "cannot be opened" : "is not a regular file");
    return false;
  }
  // At most the size found: a file that grew meanwhile cannot overrun the buffer.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file passes here with 0 of 0 bytes; the index check refuses it instead.
  const bool whole = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  if (!whole) {
    ShowBankError(name, kUnreadableError, "cannot be read whole");
    return false;
  }
  if (!InstallScriptBank(id, bytes)) {
    ShowBankError(name, kUnreadableError,
                  "is damaged: its index has no end record inside the file, a digit that is not lower-case hex, "
                  "or an offset past the texts");
    return false;
  }
  return true;
}

void SetActive(int id) {
  const ScriptBank& bank = Bank(id);
  gActiveBank = uint8_t(id == ScriptBankSystem ? ScriptBankSystem : ScriptBankScenario);
  gScriptBankBase = BankBegin(bank);
  gScriptBankEnd = BankEnd(bank);
  gScriptCursor = gScriptBankBase;
}

const uint8_t* FindByte(const uint8_t* from, uint8_t c) {
  if (from >= gScriptBankEnd) return gScriptBankEnd;
  const void* hit = std::memchr(from, c, size_t(gScriptBankEnd - from));
  return hit != nullptr ? static_cast<const uint8_t*>(hit) : gScriptBankEnd;
}

}  // namespace

bool InstallScriptBank(ScriptBankId id, std::span<const uint8_t> fileBytes) {
  ScriptBank bank;
  bank.bytes.assign(fileBytes.begin(), fileBytes.end());
  Descramble(bank.bytes);
  if (!ParseIndex(bank)) return false;
  ScriptBank& target = Bank(id);
  // Taken before the move below, which gives the target another buffer and would make this
  // comparison fail.
  const bool active = gScriptBankBase != nullptr && gScriptBankBase == BankBegin(target);
  const uint8_t* oldBegin = BankBegin(target);
  const uint8_t* oldEnd = BankEnd(target);
  // A pending call into the old bytes is dropped, since its cursor would dangle. The end counts as
  // inside because a cursor may rest there.
  if (gCallReturnCursor != nullptr && gCallReturnCursor >= oldBegin && gCallReturnCursor <= oldEnd)
    gCallReturnCursor = nullptr;
  target = std::move(bank);
  // Points base and end into the new buffer; the reading position starts again at the first byte.
  if (active) SetActive(id);
  return true;
}

bool LoadScriptBanks() {
  // Both are read even when the first fails, so that each missing bank shows its box.
  const bool system = ReadBankFile("data02.odn", ScriptBankSystem);
  const bool scenario = ReadBankFile("data03.odn", ScriptBankScenario);
  SetActive(ScriptBankSystem);
  return system && scenario;
}

void FreeScriptBanks() {
  gSystemBank = {};
  gScenarioBank = {};
  gScriptBankBase = gScriptBankEnd = gScriptCursor = nullptr;
  gCallReturnCursor = nullptr;
}

bool SelectScriptBank(int id) {
  SetActive(id);
  return true;
}

ScriptBankId GetActiveScriptBank() { return ScriptBankId(gActiveBank); }

bool ScriptExists(int n) { return HasScript(Bank(gActiveBank), n); }

bool ScriptExistsInBank(int id, int n) { return HasScript(Bank(id), n); }

// The offset comes from Bank(gActiveBank) and the base from gScriptBankBase, so both must belong
// to the same bank, as SetActive leaves them. Script index and statement count are the caller's to
// set.
bool JumpToScript(int n) {
  const ScriptBank& bank = Bank(gActiveBank);
  if (!HasScript(bank, n)) return false;
  gScriptCursor = gScriptBankBase + bank.dataStart + bank.offsets[size_t(n)];
  return true;
}

// Bytes are not parsed, so a '%' inside a quoted string counts too. In "#%A();#" with '#', n = 2
// reaches the bank end and still returns true, as both were found; n = 3 returns false.
bool SkipPastChar(uint8_t c, int n) {
  for (int i = 0; i < n; ++i) {
    gScriptCursor = FindByte(gScriptCursor, c);
    if (gScriptCursor == gScriptBankEnd) return false;
    ++gScriptCursor;
  }
  return true;
}

bool SkipCommands(int n) { return SkipPastChar('%', n); }

bool SetScriptCursor(const uint8_t* p) {
  // The null test matters with no bank loaded, when base and end are null too and would let null
  // through.
  if (p == nullptr || p < gScriptBankBase || p > gScriptBankEnd) return false;
  gScriptCursor = p;
  return true;
}

// Takes the text from a '%' to the next '(' as the name and wants an exact match, so CP_StartX is
// passed over. Script boundaries are not looked at, so the search may run into later scripts. On
// failure the cursor is at the bank end, and a caller that needs the old position has to keep it.
bool SeekCpStart() {
  static constexpr std::string_view kCpStart = "CP_Start";
  for (;;) {
    const uint8_t* percent = FindByte(gScriptCursor, '%');
    const uint8_t* paren = percent == gScriptBankEnd ? gScriptBankEnd : FindByte(percent + 1, '(');
    gScriptCursor = paren;
    if (paren == gScriptBankEnd) return false;
    // Compared in place: a '%' in message text can sit far from the next '('.
    const std::string_view name(reinterpret_cast<const char*>(percent + 1), size_t(paren - percent - 1));
    if (name == kCpStart) return true;
  }
}

bool CallScenarioScript(int n) {
  if (!HasScript(gScenarioBank, n)) return false;
  // Saved before the bank changes, since selecting one moves the cursor. There is one slot, so a
  // call made during a call overwrites the first return position.
  gCallReturnCursor = gScriptCursor;
  gCallReturnBank = gActiveBank;
  gCallReturn = {gScriptIndex, gStatementCount, gMessageIndex, n};
  gMessageIndex = 0;
  gInCalledScript = 1;
  SelectScriptBank(ScriptBankScenario);
  JumpToScript(n);
  const uint8_t* start = gScriptCursor;
  if (!SeekCpStart()) gScriptCursor = start;
  gScriptIndex = n;
  gStatementCount = 0;
  return true;
}

bool ReturnFromCalledScript() {
  if (gCallReturnCursor == nullptr) return false;
  const uint8_t* saved = gCallReturnCursor;
  // The bank goes first: SetActive resets the cursor, and SetScriptCursor checks the saved pointer
  // against the active bank's range. CmdCP_End restores the counters and clears gInCalledScript.
  SetActive(gCallReturnBank);
  SetScriptCursor(saved);
  gCallReturnCursor = nullptr;
  return true;
}

// Counts '%' bytes as SkipCommands does. In "%A();%B();" a count of 1 gives "A();%B();". Too few
// '%' gives the bank end, not null.
const uint8_t* StatementPositionInBank(int id, int n, int count) {
  const ScriptBank& bank = Bank(id);
  if (!HasScript(bank, n)) return nullptr;
  const uint8_t* p = BankBegin(bank) + bank.dataStart + bank.offsets[size_t(n)];
  const uint8_t* end = BankEnd(bank);
  for (int i = 0; i < count && p < end; ++i) {
    const void* hit = std::memchr(p, '%', size_t(end - p));
    p = hit != nullptr ? static_cast<const uint8_t*>(hit) + 1 : end;
  }
  return p;
}

std::string_view StatementNameAfter(int id, int n, int count) {
  const uint8_t* p = StatementPositionInBank(id, n, std::max(count, 0));
  if (p == nullptr) return {};
  const uint8_t* end = BankEnd(Bank(id));
  const void* percent = p < end ? std::memchr(p, '%', size_t(end - p)) : nullptr;
  if (percent == nullptr) return {};
  const uint8_t* name = static_cast<const uint8_t*>(percent) + 1;
  // A statement without parentheses has a name too, ended by ';'. The returned view points into
  // the bank and lasts only until that bank is replaced or freed.
  const uint8_t* stop = name;
  while (stop < end && *stop != '(' && *stop != ';' && *stop != '%') ++stop;
  return {reinterpret_cast<const char*>(name), size_t(stop - name)};
}

int StatementsThroughCpStart(int n) {
  static constexpr std::string_view kCpStart = "CP_Start";
  const ScriptBank& bank = gScenarioBank;
  if (!HasScript(bank, n)) return 0;
  const uint8_t* p = BankBegin(bank) + bank.dataStart + bank.offsets[size_t(n)];
  const uint8_t* end = BankEnd(bank);
  for (int count = 1; p < end; ++count) {
    const void* percent = std::memchr(p, '%', size_t(end - p));
    if (percent == nullptr) return 0;
    const uint8_t* name = static_cast<const uint8_t*>(percent) + 1;
    const void* paren = std::memchr(name, '(', size_t(end - name));
    if (paren == nullptr) return 0;
    if (std::string_view(reinterpret_cast<const char*>(name), size_t(static_cast<const uint8_t*>(paren) - name)) ==
        kCpStart)
      return count;
    // Resumes just past this '%', not its '(', so count rises by one per '%', the unit
    // SkipCommands moves by. For "%Mark(10);%CP_Start();" the result is 2.
    p = name;
  }
  return 0;
}

int LookupListIndex(std::string_view name, std::string_view listFile, int base) {
  std::FILE* f = platform::OpenGameFile(listFile, "rb");
  if (f == nullptr) return -1;
  int result = -1;
  char line[kListLineLimit];
  for (int k = 0; k < kListLinesSearched; ++k) {
    size_t length = 0;
    // After the last line feed nothing more is read and any stays false, which ends the search; a
    // blank line sets it and can match an empty name.
    bool tooLong = false, any = false;
    for (int ch; (ch = std::getc(f)) != EOF;) {
      any = true;
      if (ch == '\n') break;
      // An overlong line is still read to its line feed, so the lines after it keep their numbers.
      if (length < kListLineLimit)
        line[length++] = char(ch);
      else
        tooLong = true;
    }
    if (!any) break;
    if (!tooLong && std::string_view(line, length) == name) {
      result = base + k;
      break;
    }
  }
  std::fclose(f);
  return result;
}

void ResetScriptBankState() {
  FreeScriptBanks();
  gActiveBank = ScriptBankSystem;
  gScriptIndex = gStatementCount = gMessageIndex = 0;
  gInCalledScript = 0;
  gCallReturnBank = ScriptBankSystem;
  gCallReturn = {};
}
