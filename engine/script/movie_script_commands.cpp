#include "engine/script/movie_script_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/frame_buffers.h"
#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/media/sound_lines.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/random.h"

std::array<int32_t, kRandomizeSlots> gRandomizeLastPick{};
int32_t gLastBranchPick = 0;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The Ogg lines open "snd\" + name, which must fit the line's 47-byte name as well.
constexpr std::string_view kOggFolder = "snd\\";

bool ValidLine(int32_t line) { return line >= 0 && line < kSoundLineCount; }

// trunc(float(rand() x n) / 32767): rand() = 32767 draws n itself.
int32_t DrawBelow(int32_t n) { return int32_t(float(int64_t(platform::Rand()) * n) / 32767.0f); }

// n x m statements as SkipCommands takes them; a product past the int range skips to the bank's end.
int SkipCount(int64_t statements) { return int(std::clamp<int64_t>(statements, 0, INT32_MAX)); }

void ArmScriptState(int32_t stopStep, int32_t interval, int32_t playLimit) {
  // The render thread counts clip wraps into the step counter.
  Lock lock(gEngineLock);
  TempMovieRecord& movie = gTempMovie;
  movie.stopStep = stopStep;
  movie.stepCounter = 0;
  movie.interval = interval;
  movie.intervalCounter = 0;
  movie.playLimit = playLimit;
  movie.playCounter = -1;
  movie.loopPoint = CursorStatementPosition();
  movie.returnFrame = 0;
  movie.active = 1;
}

// Moves the cursor past r + 1 branch markers, r a fresh pick among the branches that differs from the
// last one; a count of 0 or less has no branch to pick and leaves the cursor.
void PickBranch() {
  const int32_t n = gRandomMovie.count;
  if (n <= 0) return;
  int32_t r = int16_t(DrawBelow(n)) % n;
  if (r == gLastBranchPick) r = (r + 1) % n;
  gLastBranchPick = r;
  SkipPastChar(BranchMarker, r + 1);
}

// Leaves the cursor on the '(' of the next MovieScript_EndPlay, or at the bank's end when none follows.
void SeekEndPlay() {
  const std::string_view endPlay = kMovieScriptEndPlay;
  const uint8_t* p = gScriptCursor;
  const uint8_t* const end = gScriptBankEnd;
  while (p < end) {
    const auto* percent = static_cast<const uint8_t*>(std::memchr(p, '%', size_t(end - p)));
    if (percent == nullptr) break;
    const uint8_t* name = percent + 1;
    // A name is at most the parser's limit long; a '(' further off belongs to something else.
    const size_t window = std::min<size_t>(size_t(end - name), ScriptCommand::kNameLimit + 1);
    const auto* paren = static_cast<const uint8_t*>(std::memchr(name, '(', window));
    if (paren != nullptr && std::string_view(reinterpret_cast<const char*>(name), size_t(paren - name)) == endPlay) {
      gScriptCursor = paren;
      return;
    }
    p = name;
  }
  gScriptCursor = end;
}

}  // namespace

void ResetMovieScriptState() {
  gRandomizeLastPick.fill(0);
  gLastBranchPick = 0;
}

int CmdInitializeLine(const ScriptCommand&) {
  ClearSoundLines();
  // The block up to InitializeLineEnd runs in this frame; the statement budget and the bank's end
  // both answer Yield, so the loop always ends.
  while (RunScriptCommand() != CommandResultYield) {
  }
  return CommandResultYield;
}

int CmdInitializeLineEnd(const ScriptCommand&) { return CommandResultYield; }

int CmdMovieScriptSetSound(const ScriptCommand& c) {
  const std::string name(c.Str(0));
  const int kind = c.n[3] != 0 ? SoundLineKindRaw : SoundLineKindOgg;
  if (kind == SoundLineKindOgg && name.size() + kOggFolder.size() > kSoundLineNameLimit) {
    std::fprintf(stderr, "Pim0738: sound-line archive %s is too long a name; the variant is not defined\n",
                 name.c_str());
    return CommandResultContinue;
  }
  DefineSoundLineVariant(c.n[0], c.n[1], c.n[2], c.n[4], name, kind);
  return CommandResultContinue;
}

int CmdLineStart(const ScriptCommand& c) {
  StartSoundLine(c.n[0]);
  return CommandResultContinue;
}

int CmdMovieScriptStopLine(const ScriptCommand& c) {
  StopSoundLine(c.n[0]);
  return CommandResultYield;
}

int CmdMovieScriptStopALL(const ScriptCommand&) {
  for (int line = 0; line < kSoundLineCount; ++line) StopSoundLine(line);
  return CommandResultYield;
}

int CmdSetScriptState(const ScriptCommand& c) {
  ArmScriptState(c.n[0], c.n[1], c.n[2]);
  gScriptReady = 0;
  return CommandResultYield;
}

int CmdRandScriptState(const ScriptCommand& c) {
  ArmScriptState(TruncatedRandom(c.n[0], c.n[1]), c.n[2], c.n[3]);
  return CommandResultYield;
}

int CmdMovieScriptRandmize(const ScriptCommand& c) {
  const int32_t n = c.n[0];
  const int32_t m = c.n[1];
  const int32_t slot = c.n[2];
  if (n <= 0) return CommandResultYield;
  // rand() = 32767 would pick block n, past the last one.
  int32_t r = std::min(DrawBelow(n), n - 1);
  // A slot outside the table has no memory: its pick may repeat.
  const bool remembered = slot >= 0 && slot < kRandomizeSlots;
  if (remembered) {
    if (r == gRandomizeLastPick[size_t(slot)]) r = (r + 1) % n;
    gRandomizeLastPick[size_t(slot)] = r;
  }
  const uint8_t* const start = gScriptCursor;
  SkipCommands(SkipCount(int64_t(r) * m));
  for (int32_t i = 0; i < m && gScriptCursor < gScriptBankEnd && StatementBudgetLeft(); ++i) RunScriptCommand();
  SetScriptCursor(start);
  SkipCommands(SkipCount(int64_t(m) * n));
  return CommandResultYield;
}

int CmdMovieScriptSetWait(const ScriptCommand& c) {
  LayerState& effect = gLayers[LayerScreenEffect];
  // Any line outside the table counts as stopped, so its wait ends at once; it must not read as
  // MovieScript_Wait's "no line", whose wait runs to a deadline.
  effect.image = ValidLine(c.n[0]) ? c.n[0] : kSoundLineCount;
  effect.flags = LayerEffectLineWait;
  effect.alpha = 1;
  gActiveLayer = LayerScreenEffect;
  gScriptReady = 0;
  if (c.n[1] != 0) gClickWait = c.n[1];
  return CommandResultYield;
}

int CmdMovieScriptWait(const ScriptCommand& c) {
  LayerState& effect = gLayers[LayerScreenEffect];
  // No line: the line-wait step then waits for the deadline in alpha.
  effect.image = kNoSoundLine;
  effect.flags = LayerEffectLineWait;
  effect.alpha = int32_t(platform::TimeMs() + uint32_t(c.n[0]));
  effect.speed = 0;
  gActiveLayer = LayerScreenEffect;
  gScriptReady = 0;
  return CommandResultYield;
}

int CmdMovieScriptSelectPlay(const ScriptCommand& c) {
  const int32_t m = c.n[0];
  const int32_t n = c.n[1];
  if (n <= 0) return CommandResultYield;
  gRandomMovie.on = 1;
  gRandomMovie.savedScriptPosition = CursorStatementPosition();
  gRandomMovie.repeatCounter = 0;
  gRandomMovie.repeatLimit = m;
  gRandomMovie.count = n;
  const int32_t k = int32_t((int64_t(platform::Rand()) * 10) % n) + 1;
  SkipPastChar(BranchMarker, k);
  return CommandResultYield;
}

int CmdMovieScriptEndLoop(const ScriptCommand&) {
  RandomMovieRecord& branches = gRandomMovie;
  if (branches.on == 0) return CommandResultYield;
  branches.repeatCounter = WrapAdd(branches.repeatCounter, 1);
  if (gMovieLoopStop == 0 || branches.repeatCounter < branches.repeatLimit) {
    // No branch to go back to: the script goes on after this statement.
    if (branches.count <= 0) return CommandResultYield;
    if (gMovieLoopStop == 0) branches.repeatCounter = 0;
    MoveCursorToStatementPosition(branches.savedScriptPosition);
    PickBranch();
    gBackgroundMode = 1;
    return CommandResultYield;
  }
  branches.repeatLimit = 0;
  branches.count = 0;
  MoveCursorToStatementPosition(branches.savedScriptPosition);
  SeekEndPlay();
  {
    Lock lock(gEngineLock);
    DecodeJpegMovieFrame(gBackgroundImage, GetJpegMovieLastFrame());
  }
  branches.on = 0;
  {
    Lock lock(gEngineLock);
    gBackgroundMode = 1;
  }
  return CommandResultContinue;
}

int CmdMovieScriptSetReturnFrame(const ScriptCommand& c) {
  gTempMovie.returnFrame = c.n[0];
  return CommandResultYield;
}
