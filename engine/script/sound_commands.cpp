#include "engine/script/sound_commands.h"

#include <algorithm>
#include <mutex>
#include <span>

#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/media/audio.h"
#include "engine/media/ogg_decoder.h"
#include "engine/media/sound_archive.h"
#include "engine/script/interpreter.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"
#include "platform/input.h"
#include "platform/random.h"

RandomSeRecord gRandomSe;

namespace {

constexpr int32_t kBgmFadeBits = 1 | 2;

// Voices exist only for the characters that have voice settings; any other character would reach
// another sound kind or a missing archive.
bool VoiceCharacter(int32_t ch) { return ch >= 0 && ch <= kLastVoiceCharacter; }

// A Ctrl skip still lets the voice of the page it stops at be heard: an unread page with the
// skip-read-only setting on, the voice of that character on.
bool SkipStopsHere(int32_t ch) {
  return !IsCurrentPageRead() && gOptSkipReadOnly == 1 && VoiceCharacter(ch) && gSoundOn[size_t(3 + ch)] != 0;
}

// The render thread reads the current page's record (its voice marks the window's voice button):
// the record is written under the lock.
void RecordVoice(const ScriptCommand& c) {
  std::lock_guard lock(gEngineLock);
  MessageRecord& page = gBacklog[0];
  page.voice = c.n[0];
  page.voiceCharacter = c.n[1];
  page.pan = c.n[2];
}

void RecordSe(int32_t entry) {
  std::lock_guard lock(gEngineLock);
  gBacklog[0].se = entry;
  gBacklog[0].seState = GetSeSlotCounter();
}

void StopBgmNow() {
  StopBgm();
  gBgmFadeState &= ~kBgmFadeBits;
}

// The first k in [from, to) whose flag byte index + k is set.
std::optional<int32_t> FirstUnlocked(std::span<const uint8_t> table, int64_t index, int64_t from, int64_t to) {
  // A byte outside the table counts as clear.
  from = std::max<int64_t>(from, -index);
  to = std::min<int64_t>(to, int64_t(table.size()) - index);
  for (int64_t k = from; k < to; ++k)
    if (table[size_t(index + k)] != 0) return int32_t(k);
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> PickRandomVoice(int32_t source, int32_t base, int32_t index, int32_t count) {
  if (count <= 0) return std::nullopt;
  // The draw reaches count when rand() gives 32767; that one value takes the last candidate.
  const float draw = float(int64_t(platform::Rand()) * count) / 32767.0f;
  const int32_t r = int32_t(std::min<int64_t>(int64_t(draw), count - 1));
  if (source == 0) return WrapAdd(base, r);
  std::span<const uint8_t> table;
  if (source == 1)
    table = gFlags;
  else if (source >= 2 && source <= 4)
    table = gOmakeFlags[size_t(source - 2)];
  else
    return std::nullopt;
  std::optional<int32_t> k = FirstUnlocked(table, index, r, count);
  if (!k) k = FirstUnlocked(table, index, 0, r);
  if (!k) return std::nullopt;
  return WrapAdd(base, *k);
}

int CmdSetBGM(const ScriptCommand& c) {
  const int32_t track = c.n[0];
  if (track == gCurrentBgm) return CommandResultContinue;
  StopBgm();
  CloseBgmDecoder();
  gBgmFadeState &= ~kBgmFadeBits;
  PlaySoundByKind(SoundKindBgm, track);
  gCurrentBgm = track;
  return CommandResultYield;
}

int CmdStopBGM(const ScriptCommand& c) {
  // Set, not added to: a pending stop (2) with the fade bit added would be 3, which the fade step
  // ignores, and the music would never stop.
  gBgmFadeState = 1;
  switch (c.n[0]) {
    case 0:
      StopBgmNow();
      break;
    case 1:
      gBgmFadeTime = kBgmFadeSlow;
      break;
    case 2:
      gBgmFadeTime = kBgmFadeFast;
      break;
    default:
      break;
  }
  gCurrentBgm = 0;
  MarkBgmFadeStart();
  // Another mode before any fade has no fade time: the music stops at once instead.
  if (CtrlHeld() || !gSoundOn[1] || gBgmFadeTime <= 0) StopBgmNow();
  return CommandResultContinue;
}

int CmdSetSE(const ScriptCommand& c) {
  const int32_t entry = c.n[0];
  RecordSe(entry);
  if (!gSoundOn[2] || gSkipMode || CtrlHeld()) return CommandResultContinue;
  // A negative count or one past the cap would turn the raw kind into another kind.
  const int32_t repeat = std::clamp(c.n[1], 0, kMaxRawRepeats);
  if (repeat == 0)
    PlaySoundByKind(SoundKindSe, entry);
  else
    PlaySoundByKind(SoundKindRawSeRepeat + repeat, entry);
  return CommandResultContinue;
}

int CmdStopSE(const ScriptCommand&) {
  gRandomSe.repeat = 0;
  StopSoundChannels(SoundChannelSe0 | SoundChannelSe1 | SoundChannelSe2 | SoundChannelSe3 | SoundChannelSeExtra);
  return CommandResultContinue;
}

int CmdSetRandSE(const ScriptCommand& c) {
  const int32_t n = c.n[0];
  // The statement has room for eight sound effects after the count and the interval.
  if (n < 1 || n > kMaxRandomSe) return CommandResultYield;
  gRandomSe.count = n;
  gRandomSe.interval = c.n[1];
  gRandomSe.repeat = 0;
  gRandomSe.frameCounter = 0;
  for (int32_t k = 0; k < n; ++k) gRandomSe.entries[size_t(k)] = c.n[size_t(2 + k)];
  const int32_t entry = gRandomSe.entries[size_t(platform::Rand() % n)];
  PlaySoundByKind(SoundKindSe, entry);
  RecordSe(entry);
  return CommandResultYield;
}

int CmdSetCV(const ScriptCommand& c) {
  RecordVoice(c);
  if (gCurrentBgm == 0) PlaySoundByKind(SoundKindBgm, 0);
  if (gSkipMode) return CommandResultContinue;
  const int32_t voice = c.n[0], ch = c.n[1];
  if (!VoiceCharacter(ch)) return CommandResultContinue;
  if (CtrlHeld() && (gGameMode == GameModeTextReplay || !SkipStopsHere(ch))) return CommandResultContinue;
  // Kind 2 + ch would send characters 3 and 4 to the sound-effect kinds and 5 on to another
  // character's archive: a voice line plays its own character's voice instead.
  PlayCharacterVoice(ch, voice);
  return CommandResultContinue;
}

int CmdSetCVEx(const ScriptCommand& c) {
  RecordVoice(c);
  if (gSkipMode) return CommandResultContinue;
  const int32_t voice = c.n[0], ch = c.n[1];
  if (VoiceCharacter(ch) && (gSkipForbidden != 0 || !CtrlHeld() || SkipStopsHere(ch)))
    PlaySoundByKind(SoundKindVoiceEx + ch, voice);
  return CommandResultYield;
}

int CmdSetCVRandam(const ScriptCommand& c) {
  const int32_t ch = c.n[4];
  const std::optional<int32_t> pick = PickRandomVoice(c.n[0], c.n[1], c.n[2], c.n[3]);
  if (pick && VoiceCharacter(ch)) PlaySoundByKind(SoundKindVoiceEx + ch, *pick);
  return CommandResultYield;
}

int CmdStopCV(const ScriptCommand&) {
  StopSoundChannels(SoundChannelVoice);
  return CommandResultYield;
}

void ResetSoundCommandsState() { gRandomSe = {}; }
