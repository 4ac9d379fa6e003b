#include "engine/script/movie_commands.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/texture_movie.h"
#include "engine/media/window_movie.h"
#include "engine/script/interpreter.h"
#include "engine/script/keyboard_hook.h"
#include "engine/script/play_state.h"
#include "engine/state/menu_records.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/window.h"

std::array<char, 256> gMoviePath{};

namespace {

constexpr int kSmallMovieTextureWidth = 512, kSmallMovieTextureHeight = 256;
constexpr int kFullMovieWidth = 800, kFullMovieHeight = 600;
constexpr int32_t kMovieFlagPlays = 0x1;
constexpr int32_t kMovieFlagFullScreen = 0x1000;

void KeepMoviePath(const std::string& path) {
  gMoviePath.fill(0);
  std::memcpy(gMoviePath.data(), path.data(), std::min(path.size(), gMoviePath.size() - 1));
}

// The music level, or -1 (heard at -3150) when music is off: the movie's sound is never silenced.
int32_t MovieVolumeLevel() { return gSoundOn[1] ? gSoundLevel[1].load() : -1; }

// The volume is set before the run: the sound device takes the first samples as soon as the sound
// plays, and a volume set after it would let them out at full level.
void StartTextureMovieAtMusicLevel() {
  SetTextureMovieVolume(MovieVolumeLevel());
  RunTextureMovie();
}

// The small movie's place and size and the wait's length and deadline, as both starts set them.
void PlaceMovie(const ScriptCommand& c) {
  LayerState& movie = gLayers[LayerMovie];
  movie.value0 = c.n[0];
  movie.value1 = c.n[1];
  movie.value4 = c.n[2];
  movie.value5 = c.n[3];
  movie.alpha = c.n[5];
  // On the 32-bit millisecond clock, wrapping as it does; the per-frame logic compares by difference.
  movie.speed = int32_t(platform::TimeMs() + uint32_t(c.n[5]));
}

}  // namespace

namespace {
bool AsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
}  // namespace

std::string MoviePathOf(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return {};
  if (name.size() >= 2 && AsciiLetter(name[0]) && name[1] == ':') return {};
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return {};
    start = end + 1;
  }
  return "snd\\" + std::string(name);
}

int CmdLoadMovie(const ScriptCommand& c) {
  const std::string path = MoviePathOf(c.Str(0));
  BuildTextureMovieGraph(path, kSmallMovieTextureWidth, kSmallMovieTextureHeight);
  KeepMoviePath(path);
  return CommandResultContinue;
}

int CmdLoadMovieEx(const ScriptCommand& c) {
  // The hook is taken off before it is set again, so that there is never a second one.
  if (gFullScreen) {
    RemoveKeyboardHook(GetMainWindow());
    InstallKeyboardHook(GetMainWindow());
  }
  const std::string path = MoviePathOf(c.Str(0));
  // The old movie stops before its texture is replaced: its thread must not write the new one.
  StopTextureMovie();
  {
    std::lock_guard lock(gEngineLock);
    CreateFullMovieTexture(kFullMovieWidth, kFullMovieHeight);
  }
  BuildTextureMovieGraph(path, kFullMovieWidth, kFullMovieHeight);
  KeepMoviePath(path);
  return CommandResultContinue;
}

int CmdStartMovie(const ScriptCommand& c) {
  {
    std::lock_guard lock(gEngineLock);
    PlaceMovie(c);
    StartTextureMovieAtMusicLevel();
    // The wait kinds keep bit 1 beside their own: the presenter draws the small movie by it.
    switch (c.n[4]) {
      case 1:
        gMovieFlags = kMovieFlagPlays | 2;
        break;
      case 2:
        gMovieFlags = kMovieFlagPlays | 4;
        break;
      case 3:
        gMovieFlags = kMovieFlagPlays | 8;
        gScriptReady = 0;
        break;
      default:
        gMovieFlags = kMovieFlagPlays;
        break;
    }
  }
  RunWindowMovie();
  return CommandResultContinue;
}

int CmdStartMovieEx(const ScriptCommand& c) {
  {
    std::lock_guard lock(gEngineLock);
    PlaceMovie(c);
    StartTextureMovieAtMusicLevel();
    gMovieFlags = kMovieFlagFullScreen;
    gGameMode = GameModeMovieSkippable;
    gScriptReady = 0;
  }
  RunWindowMovie();
  return CommandResultContinue;
}

int CmdStopMovie(const ScriptCommand&) {
  std::lock_guard lock(gEngineLock);
  platform::SetFocus(GetMainWindow());
  StopTextureMovie();
  gMovieFlags = 0;
  return CommandResultContinue;
}

int CmdAltRock(const ScriptCommand& c) {
  SetKeyLock(c.n[0] != 0 ? 1 : 0);
  return CommandResultContinue;
}

int CmdEndMovie(const ScriptCommand&) {
  {
    std::lock_guard lock(gEngineLock);
    gScreenObjects.fill(ScreenObject{});
  }
  gGameMode = GameModeScript;
  return CommandResultYield;
}

void ResetMovieCommandsState() { gMoviePath.fill(0); }
