#include "engine/screens/screen_script.h"

#include <cstdio>
#include <mutex>

#include "engine/core/archive_reader.h"
#include "engine/core/fatal_error.h"
#include "engine/screens/menu_screens.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"

namespace {

// The running menu entry: the descrambled file and the reading position of its If-blocks.
std::vector<uint8_t> gScreenScriptBuffer;
size_t gMenuScriptCursor = 0;
int gMenuIfDepth = 0;
// What made the running entry's reader stop early, reported once at the entry's end.
bool gMenuScriptCut = false;     // the file ended before the entry's "$" (or inside a statement)
bool gMenuScriptTooDeep = false;  // If-blocks nested past the limit were passed over
bool gMenuScriptEnded = false;    // the reader has met the entry's end

// True when the text's first mark is the entry's "$" rather than a statement cut off by the file's end.
bool EndsAtDollar(std::span<const uint8_t> text) {
  for (uint8_t c : text) {
    if (c == '$') return true;
    if (c == '%') return false;
  }
  return false;
}

bool IsIfKeyword(std::string_view name) {
  return name == "IfFlag" || name == "IfCounter" || name == "IfLCounter" || name == "IfOmake";
}

bool CompareCounter(int64_t value, int64_t v, int32_t op) {
  switch (op) {
    case 0:
      return value < v;
    case 1:
      return value == v;
    case 2:
      return value > v;
    case 3:
      return value >= v && value != 20;
    default:
      return false;
  }
}

bool Inside(int32_t i, int count) { return i >= 0 && i < count; }

// An index outside its table makes the condition false, never a read past it.
bool IfCondition(const ScreenStatement& s) {
  const std::string_view name = s.Name();
  const auto& a = s.args;
  if (name == "IfFlag") {
    if (!Inside(a[0], kFlagCount)) return false;
    const uint8_t flag = gFlags[size_t(a[0])];
    return (a[1] == 0 && flag == 1) || (a[1] == 1 && flag == 0);
  }
  if (name == "IfCounter") return Inside(a[0], kCounterCount) && CompareCounter(gCounters[size_t(a[0])], a[1], a[2]);
  if (name == "IfLCounter")
    return Inside(a[0], kLongCounterCount) && CompareCounter(gLongCounters[size_t(a[0])], a[1], a[2]);
  if (name == "IfOmake") {
    if (!Inside(a[0], kOmakePages) || !Inside(a[1], kOmakeFlagsPerPage)) return false;
    const uint8_t flag = gOmakeFlags[size_t(a[0])][size_t(a[1])];
    return (a[2] == 0 && flag == 1) || (a[2] == 1 && flag == 0);
  }
  return false;
}

// Reads the statement at the cursor; false at the entry's end, which leaves the cursor at the end.
bool ReadAtCursor(ScreenStatement& s) {
  const std::span<const uint8_t> rest = std::span<const uint8_t>(gScreenScriptBuffer).subspan(gMenuScriptCursor);
  const std::ptrdiff_t used = ParseScreenStatement(rest, s);
  if (used < 0) {
    // Only the first stop tells: the blocks that enclose it read on from the end afterwards.
    if (!gMenuScriptEnded && !EndsAtDollar(rest)) gMenuScriptCut = true;
    gMenuScriptEnded = true;
    gMenuScriptCursor = gScreenScriptBuffer.size();
    return false;
  }
  gMenuScriptCursor += size_t(used);
  return true;
}

enum class BlockEnd { Else, Endif, EntryEnd };

// Passes over statements to the block's endif, or to its else when `toElse`.
BlockEnd SkipBlock(bool toElse) {
  ScreenStatement s;
  size_t depth = 0;
  while (ReadAtCursor(s)) {
    const std::string_view name = s.Name();
    if (IsIfKeyword(name)) {
      ++depth;
    } else if (name == "endif") {
      if (depth == 0) return BlockEnd::Endif;
      --depth;
    } else if (name == "else" && depth == 0 && toElse) {
      return BlockEnd::Else;
    }
  }
  return BlockEnd::EntryEnd;
}

BlockEnd RunBranch() {
  ScreenStatement s;
  while (ReadAtCursor(s)) {
    if (!ExecMenuStatement(s)) return s.Name() == "else" ? BlockEnd::Else : BlockEnd::Endif;
  }
  return BlockEnd::EntryEnd;
}

// The block whose If statement was just read; the cursor ends past its endif.
void RunIfBlock(bool condition) {
  if (gMenuIfDepth >= kMenuIfDepthLimit) {
    gMenuScriptTooDeep = true;
    SkipBlock(false);
    return;
  }
  ++gMenuIfDepth;
  BlockEnd end = condition ? RunBranch() : SkipBlock(true);
  if (!condition && end == BlockEnd::Else) end = RunBranch();
  if (end == BlockEnd::Else) SkipBlock(false);
  --gMenuIfDepth;
}

}  // namespace

std::ptrdiff_t ParseScreenStatement(std::span<const uint8_t> text, ScreenStatement& statement) {
  statement = ScreenStatement{};
  size_t p = 0;
  while (p < text.size() && text[p] != '%') {
    if (text[p] == '$') return -1;
    ++p;
  }
  if (p >= text.size()) return -1;
  for (++p; p < text.size() && text[p] != '(' && text[p] != ';'; ++p) {
    if (statement.nameLength < kScreenNameLimit) statement.name[statement.nameLength] = char(text[p]);
    if (statement.nameLength <= kScreenNameLimit) ++statement.nameLength;
  }
  if (p >= text.size()) return -1;
  if (text[p] == '(') {
    size_t k = 0;
    for (++p; p < text.size() && text[p] != ';'; ++p) {
      const uint8_t c = text[p];
      if (c >= '0' && c <= '9') {
        // 32-bit arithmetic that wraps as the original's did, without signed overflow.
        if (k < statement.args.size())
          statement.args[k] = int32_t(uint32_t(statement.args[k]) * 10u + uint32_t(c - '0'));
      } else if (c == ',') {
        ++k;
      }
    }
    if (p >= text.size()) return -1;
  }
  return std::ptrdiff_t(p + 1);
}

bool LoadScreenScriptEntry(int entry, std::vector<uint8_t>& bytes, size_t& start) {
  if (!ReadScreenScriptArchive(bytes)) {
    ReportMissingArchive(kScreenScriptMissingError);
    return false;
  }
  const std::optional<uint64_t> first = FindOdnEntryStart(bytes, entry, odnkit::OdnOffsetMode::kRelative);
  start = first ? size_t(*first) : bytes.size();
  // The screen stays as empty as the entry leaves it; whoever looks into why is told where.
  if (!first) ReportScreenScriptDamage(entry, "is not in the index (an empty file, no end record or an offset past the end)");
  return true;
}

bool ScreenScriptHasEntry(int entry) {
  std::vector<uint8_t> bytes;
  return ReadScreenScriptArchive(bytes) &&
         FindOdnEntryStart(bytes, entry, odnkit::OdnOffsetMode::kRelative).has_value();
}

void ReportScreenScriptDamage(int entry, const char* what) {
  std::fprintf(stderr, "Pim0738: data06.odn entry %d %s\n", entry, what);
}

bool RunMenuScript(int entry, int animationSlot) {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  if (!LoadScreenScriptEntry(entry, bytes, start)) return false;
  std::lock_guard lock(gEngineLock);
  gScreenScriptBuffer = std::move(bytes);
  gMenuScriptCursor = start;
  gMenuIfDepth = 0;
  gMenuScriptCut = false;
  gMenuScriptTooDeep = false;
  gMenuScriptEnded = false;
  SetMenuAnimationSlot(animationSlot);
  ScreenStatement s;
  while (ReadAtCursor(s)) {
    if (IsIfKeyword(s.Name())) {
      RunIfBlock(IfCondition(s));
    } else {
      RunMenuKeyword(s, false);
    }
  }
  if (gMenuScriptTooDeep) ReportScreenScriptDamage(entry, "nests If-blocks too deep; the inner blocks were passed over");
  if (gMenuScriptCut && start < gScreenScriptBuffer.size())
    ReportScreenScriptDamage(entry, "runs to the end of the file without its \"$\"");
  gScreenScriptBuffer = {};
  gMenuScriptCursor = 0;
  return true;
}

bool ExecMenuStatement(const ScreenStatement& statement) {
  const std::string_view name = statement.Name();
  if (name == "else" || name == "endif") return false;
  if (IsIfKeyword(name)) {
    RunIfBlock(IfCondition(statement));
  } else {
    RunMenuKeyword(statement, true);
  }
  return true;
}
