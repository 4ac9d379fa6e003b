/*
 * Script commands that play clips of a JPEG movie as the background, chosen by number or drawn at
 * random. The movie's name, clip number and random list live in the byte table gJpegClips, while
 * gBackgroundMode selects the kind of playback: 0x800 repeats a stretch of script, 0x1000 plays up
 * to a limit and 0x2000 plays random clips. A load fills the table and opens the player, a
 * background command sets the mode, and TickJpegMovieCounters then advances that mode's counters.
 * Loads and releases take gEngineLock because the render thread uses the same player.
 */
#include "engine/script/temp_movie_commands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "engine/core/jpeg_movie.h"
#include "engine/core/layers.h"
#include "engine/script/interpreter.h"
#include "engine/script/movie_script_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/shell_state.h"
#include "platform/random.h"

FakePointRecord gFakePoint{};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t kRandomClipsState = 2;

// A script name that the 48-byte field cannot hold would overwrite the clip number and run past the
// table: the command does nothing more.
bool NameFits(std::string_view name) {
  if (name.size() <= kJpegClipNameLimit) return true;
  std::fprintf(stderr, "Pim0738: JPEG movie name of %zu bytes is longer than %zu; the command is ignored\n",
               name.size(), kJpegClipNameLimit);
  return false;
}

// Zeroes the whole field first, so a short name leaves no tail of a longer one. The copy has no
// bound of its own: callers must have passed NameFits.
void StoreClipName(std::string_view name) {
  std::fill(gJpegClips.begin() + kJpegClipNameOffset, gJpegClips.begin() + kJpegClipNumberOffset, uint8_t(0));
  std::memcpy(&gJpegClips[kJpegClipNameOffset], name.data(), name.size());
}

// Copied as bytes because the number sits inside a byte table, where an int pointer could be
// misaligned.
void StoreClipNumber(int32_t clip) { std::memcpy(&gJpegClips[kJpegClipNumberOffset], &clip, sizeof clip); }

// Stops at the name, so the file name and clip number survive.
void ClearClipState() { std::fill(gJpegClips.begin(), gJpegClips.begin() + kJpegClipNameOffset, uint8_t(0)); }

// A different movie file closes the open one and forgets the whole table.
void ForgetOtherMovie(std::string_view name) {
  // Must run before StoreClipName, which would make the two names equal and keep the old movie
  // open.
  if (JpegClipFileName() == name) return;
  CloseJpegMovie();
  gJpegClips.fill(0);
}

// Splits a value by 255: 1000 is stored as 3 and 235, and RandomClipNumber joins them as 3 * 255 +
// 235. Negative values become 0 and the largest is 65279.
void StorePair(size_t at, int32_t value) {
  // Values beyond what two bytes of base 255 hold are not the game's; they are cut to fit.
  const int32_t v = std::clamp<int32_t>(value, 0, 255 * 255 + 254);
  gJpegClips[at] = uint8_t(v / 255);
  gJpegClips[at + 1] = uint8_t(v % 255);
}

// Takes the count in n[0], the repeat limit in n[1] and the clips from n[2] on. A bad count or an
// overlong name returns before any state changes.
void StartRandomClips(const ScriptCommand& c) {
  const int32_t count = c.n[0];
  const std::string_view name = c.Str(0);
  // A statement carries at most eight clips after the count and the repeat limit; no count, no pick.
  if (count < 1 || count > kRandomClipArguments) {
    std::fprintf(stderr, "Pim0738: random JPEG movie with %d clips (1 to 8 allowed); the command is ignored\n", count);
    return;
  }
  if (!NameFits(name)) return;
  Lock lock(gEngineLock);
  ForgetOtherMovie(name);
  StoreClipName(name);
  ClearClipState();
  gCurrentBackground = JpegClipNumber();
  StorePair(1, count);
  StorePair(3, c.n[1]);
  // Clip k takes bytes 10 + 2k and 11 + 2k, so eight clips fill bytes 10 to 25.
  for (int32_t k = 0; k < count; ++k) StorePair(size_t(10 + 2 * k), c.n[size_t(2 + k)]);
  gRandomMovie.count = count;
  gRandomMovie.repeatCounter = 0;
  gRandomMovie.repeatLimit = c.n[1];
  gBackgroundMode = 0x2000;
  gLayers[LayerObjects].flags = 1;
  gJpegClips[0] = kRandomClipsState;
  int32_t r = platform::Rand() % count;
  if (r == gCurrentBackground) r += 1;
  r %= count;
  gCurrentBackground = r;
  const int32_t clip = RandomClipNumber(r);
  StoreClipNumber(clip);
  // The index of the next frame belonged to the clip played before.
  gLayers[LayerBackground].speed = 0;
  OpenJpegMovie(clip, JpegClipFileName().c_str());
}

}  // namespace

// Reads up to the first zero, or the whole field when there is none, so it cannot run into the
// clip number.
std::string JpegClipFileName() {
  const char* name = reinterpret_cast<const char*>(&gJpegClips[kJpegClipNameOffset]);
  return std::string(name, strnlen(name, kJpegClipNumberOffset - kJpegClipNameOffset));
}

int32_t JpegClipNumber() {
  int32_t clip = 0;
  std::memcpy(&clip, &gJpegClips[kJpegClipNumberOffset], sizeof clip);
  return clip;
}

int32_t RandomClipNumber(int32_t k) {
  if (k < 0 || k >= kRandomClipSlots) return 0;
  return int32_t(gJpegClips[size_t(10 + 2 * k)]) * 255 + gJpegClips[size_t(11 + 2 * k)];
}

// Adds a random share of range to base: base 10, range 5 and a draw of 16384 make about 12.5, cut
// to 12. The product is formed in floating point, so it cannot overflow an int.
int32_t TruncatedRandom(int32_t base, int32_t range) {
  const long double drawn = static_cast<long double>(platform::Rand()) * range / 32767.0L + base;
  const float value = float(drawn);
  // Values past the int range come only from extreme arguments; they are clamped.
  if (!(value > float(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  // As a float the int maximum rounds up to 2147483648, so this strict test lets through only
  // values the cast can hold.
  if (!(value < float(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
  return int32_t(std::trunc(value));
}

// Jumps to the start of the current script, puts the cursor back and counts the '%' bytes between
// the two. With the cursor on the third statement's '%' the result is 2; without a cursor, or if
// the jump fails, it is 0.
int32_t CursorStatementPosition() {
  const uint8_t* const cursor = gScriptCursor;
  if (cursor == nullptr || !JumpToScript(gScriptIndex)) return 0;
  const uint8_t* p = gScriptCursor;
  gScriptCursor = cursor;
  int32_t statements = 0;
  while (p < cursor) {
    const void* hit = std::memchr(p, '%', size_t(cursor - p));
    if (hit == nullptr) break;
    p = static_cast<const uint8_t*>(hit) + 1;
    ++statements;
  }
  return statements;
}

void MoveCursorToStatementPosition(int32_t position) {
  // A position from a damaged save may name no script of this bank: the cursor stays.
  if (!JumpToScript(gScriptIndex)) return;
  // A negative position skips nothing and leaves the cursor at the script's start.
  SkipCommands(std::max(position, 0));
}

void TickJpegMovieCounters() {
  std::lock_guard lock(gEngineLock);
  TempMovieRecord& movie = gTempMovie;
  const int32_t mode = gBackgroundMode;
  if (mode & 0x800) {
    movie.intervalCounter = WrapAdd(movie.intervalCounter, 1);
    // With interval 3 and the counter restarted at 1, ticks make it 2, 3 and 4, so each third tick
    // goes on.
    if (movie.intervalCounter <= movie.interval) return;
    // The compositor counts clip wraps into the same field from the render thread.
    std::atomic_ref<int32_t> step(movie.stepCounter);
    // fetch_add returns the old value; adding 1 gives the count with this step included.
    const int32_t steps = WrapAdd(step.fetch_add(1, std::memory_order_relaxed), 1);
    movie.intervalCounter = 1;
    // A stopStep of 0 repeats without end. Once a limit is reached the cursor is not moved back,
    // so the script leaves the loop.
    if (movie.stopStep != 0 && steps >= movie.stopStep) {
      movie.active = 0;
      return;
    }
    MoveCursorToStatementPosition(movie.loopPoint);
  } else if (mode & 0x1000) {
    movie.playCounter = WrapAdd(movie.playCounter, 1);
    // The counter is raised before the test, so a limit of 0 or 1 ends on the first tick.
    if (movie.playCounter >= movie.playLimit) {
      movie.active = 0;
      gScriptReady = 0;
    }
  }
}

void ResetTempMovieState() {
  CloseJpegMovie();
  gTempMovie = {};
  gJpegClips.fill(0);
  gRandomMovie = {};
  gFakePoint = {};
  ResetMovieScriptState();
}

void ClearRandomMovie() { gRandomMovie = {}; }

void ClearFakePoint() { gFakePoint = {}; }

int CmdLoadJpegMovie(const ScriptCommand& c) {
  const std::string_view name = c.Str(0);
  if (!NameFits(name)) return CommandResultYield;
  Lock lock(gEngineLock);
  ForgetOtherMovie(name);
  // A string_view promises no closing zero, so the name is copied into a string first.
  OpenJpegMovie(c.n[0], std::string(name).c_str());
  StoreClipName(name);
  StoreClipNumber(c.n[0]);
  ClearClipState();
  gLayers[LayerBackground].speed = 0;
  return CommandResultYield;
}

// Records neither name nor number in gJpegClips, so JpegClipNumber still reports the clip stored
// before.
int CmdLoadJpegMovieEx(const ScriptCommand& c) {
  const int32_t clip = TruncatedRandom(c.n[0], c.n[1]);
  // The render thread decodes from the same player: it must not see the tables half rewritten.
  Lock lock(gEngineLock);
  OpenJpegMovie(clip, std::string(c.Str(0)).c_str());
  return CommandResultYield;
}

int CmdCreateJpegData(const ScriptCommand&) {
  gJpegClips[0] = 1;
  // Only random playback is switched over here; in other modes the command just sets the state
  // byte.
  if (gBackgroundMode == 0x2000) {
    gBackgroundMode = 0x800;
    gLayers[LayerObjects].flags = 1;
  }
  return CommandResultYield;
}

// Goes further than CmdReleaseTempMovie: it also closes the movie and wipes the table.
int CmdReleaseJpegData(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gBackgroundMode = 1;
  gLayers[LayerBackground].speed = 0;
  CloseJpegMovie();
  gJpegClips.fill(0);
  return CommandResultYield;
}

int CmdSetBackGroundFromTempMovie(const ScriptCommand&) {
  gBackgroundMode = 0x800;
  gLayers[LayerObjects].flags = 1;
  return CommandResultYield;
}

int CmdSetBackGroundFromTempMovieEx(const ScriptCommand& c) {
  // TickJpegMovieCounters takes the same lock, so it cannot meet the new mode with the old counter
  // or limit.
  Lock lock(gEngineLock);
  gBackgroundMode = 0x1000;
  gLayers[LayerBackground].speed = 0;
  gLayers[LayerObjects].flags = 1;
  gScriptReady = 0;
  gTempMovie.playLimit = c.n[0];
  gTempMovie.playCounter = 0;
  gTempMovie.active = 1;
  return CommandResultYield;
}

// Mode 0x4000 has no branch in TickJpegMovieCounters, so its counters stand still meanwhile.
int CmdWaitEndFrame(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gBackgroundMode = 0x4000;
  gScriptReady = 0;
  gJpegClips[0] = 0;
  return CommandResultYield;
}

int CmdSetBackGroundRandMovie(const ScriptCommand& c) {
  StartRandomClips(c);
  return CommandResultYield;
}

int CmdCheckRandMovie(const ScriptCommand& c) {
  // Lets a script repeat this statement: while random playback runs, it neither picks a new clip
  // nor yields.
  if (gBackgroundMode & 0x2000) return CommandResultContinue;
  StartRandomClips(c);
  return CommandResultYield;
}

// Changes only the mode; movie, table and counters stay for CmdResumeTempMovie, which sets 0x800
// whatever mode was stopped.
int CmdStopTempMovie(const ScriptCommand&) {
  gBackgroundMode = 1;
  return CommandResultYield;
}

int CmdResumeTempMovie(const ScriptCommand&) {
  gBackgroundMode = 0x800;
  return CommandResultYield;
}

// Rewinds the frame index but keeps the movie open and the table filled.
int CmdReleaseTempMovie(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gBackgroundMode = 1;
  gLayers[LayerBackground].speed = 0;
  return CommandResultYield;
}

// Clears the counters, the loop point and the position saved by CmdStartTempMovie, but leaves
// gBackgroundMode alone.
int CmdEndTempMovie(const ScriptCommand&) {
  Lock lock(gEngineLock);
  gTempMovie = {};
  return CommandResultYield;
}

int CmdStartTempMovie(const ScriptCommand&) {
  gGameMode = GameModeTempMovie;
  gTempMovie.savedScriptIndex = gScriptIndex;
  gTempMovie.savedStatementCount = gStatementCount;
  gLayers[LayerObjects].alpha = 0;
  return CommandResultYield;
}

int CmdSaveFakePoint(const ScriptCommand&) {
  // Stores one past the current count, 42 when it is 41, with the clip number now in the table.
  gFakePoint = {WrapAdd(gStatementCount, 1), 1, JpegClipNumber()};
  return CommandResultYield;
}

int CmdReleaseFakePoint(const ScriptCommand&) {
  gFakePoint = {};
  return CommandResultYield;
}
