// Sound commands: music, sound effects and character voices started and stopped by the script. They
// play through PlaySoundByKind and write the sound of the current page into its message record, so
// that the message log can replay the voice and a loaded game can restore the sound effect.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

struct ScriptCommand;

// The random sound-effect record, 56 bytes in the save files. The commands leave `repeat` 0, so the
// repetition that the music fade step could run stays off.
struct RandomSeRecord {
  std::array<int32_t, 10> entries{};
  int32_t interval = 0;  // frames
  int32_t count = 0;
  int32_t frameCounter = 0;
  int32_t repeat = 0;
};
extern RandomSeRecord gRandomSe;

// SetRandSE carries its sound effects in the argument slots after the count and the interval.
inline constexpr int32_t kMaxRandomSe = 8;
// Fade-out lengths of StopBGM modes 1 and 2, in ms.
inline constexpr int32_t kBgmFadeSlow = 3500;
inline constexpr int32_t kBgmFadeFast = 2500;

// The voice SetCVRandam picks: base + r for source 0; for sources 1 to 4 (game flags, unlock pages
// A, B, C) the first candidate from r on whose flag byte is set. Nothing for a count of 0 or less,
// another source, or no unlocked candidate; a flag outside its table counts as locked.
std::optional<int32_t> PickRandomVoice(int32_t source, int32_t base, int32_t index, int32_t count);

int CmdSetBGM(const ScriptCommand& c);
int CmdStopBGM(const ScriptCommand& c);
int CmdSetSE(const ScriptCommand& c);
int CmdStopSE(const ScriptCommand& c);
int CmdSetRandSE(const ScriptCommand& c);
int CmdSetCV(const ScriptCommand& c);
int CmdSetCVEx(const ScriptCommand& c);
int CmdSetCVRandam(const ScriptCommand& c);
int CmdStopCV(const ScriptCommand& c);

// The state of this module as before a run: no random sound effect.
void ResetSoundCommandsState();
