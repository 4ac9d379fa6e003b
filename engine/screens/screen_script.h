// Screen scripts: the statement language of data06.odn that builds menus and screens. Every reader
// of the file shares its loading, the statement syntax and the error on a missing file; the menu
// reader also runs If-blocks over the game variables.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr int kScreenArgumentCount = 20;
inline constexpr size_t kScreenNameLimit = 255;
inline constexpr uint32_t kScreenScriptMissingError = 0x17854606;
// Executed If-blocks nest this deep at most; a block deeper still is passed over whole.
inline constexpr int kMenuIfDepthLimit = 32;

// One statement: "%" name "(" arguments ";". A name of more than 255 bytes is cut and matches nothing.
struct ScreenStatement {
  std::array<char, kScreenNameLimit> name{};
  size_t nameLength = 0;  // kScreenNameLimit + 1 when the name was cut
  std::array<int32_t, kScreenArgumentCount> args{};

  std::string_view Name() const { return {name.data(), nameLength <= kScreenNameLimit ? nameLength : 0}; }
};

// Reads the statement that starts at the first '%' of `text` (the text runs on to the buffer's end).
// The name ends at '(' or ';'; arguments are read only after '('. Digits build each argument, ','
// moves to the next, every other byte is passed over; arguments past the 20th are dropped. Returns the
// bytes read up to and including the ';', or -1 when a '$' comes before the '%' or the text ends first.
std::ptrdiff_t ParseScreenStatement(std::span<const uint8_t> text, ScreenStatement& statement);

// data06.odn read whole and descrambled, and the first byte of entry `entry` in it. A missing file
// (or one too large to be a game's) shows its box, asks to quit and gives false; an entry the index
// lacks gives true with `start` at the end of the bytes, so that the entry runs nothing, and is
// reported on stderr.
bool LoadScreenScriptEntry(int entry, std::vector<uint8_t>& bytes, size_t& start);
// True when data06.odn can be read and its index holds entry `entry`; says nothing and asks for
// nothing when it does not (a check made before anything is run).
bool ScreenScriptHasEntry(int entry);
// Says on stderr that entry `entry` of data06.odn is damaged, and how.
void ReportScreenScriptDamage(int entry, const char* what);

// Runs `run` on each statement of `text` from byte `start` on, in order, up to the entry's end.
template <typename Run>
void ForEachScreenStatement(std::span<const uint8_t> text, size_t start, Run run) {
  std::span<const uint8_t> rest = text.subspan(std::min(start, text.size()));
  ScreenStatement s;
  for (std::ptrdiff_t used = ParseScreenStatement(rest, s); used >= 0; used = ParseScreenStatement(rest, s)) {
    run(s);
    rest = rest.subspan(size_t(used));
  }
}

// Runs menu entry `entry` of data06.odn to its end under gEngineLock; the frame statements write
// into the animation slot's records. False only when data06.odn cannot be opened.
bool RunMenuScript(int entry, int animationSlot);

// Runs one statement inside an If-block with the keywords that act there. False for else and endif.
bool ExecMenuStatement(const ScreenStatement& statement);
