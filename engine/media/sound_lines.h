// Sound lines: five script-driven ambient channels of the temp movies. Each holds up to 32 variants,
// entries of one archive; a start plays a random variant, never the one played last when there are
// more. Every operation runs on the main thread.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/audio.h"

inline constexpr int kSoundLineCount = 5;
inline constexpr int kSoundLineVariants = 32;
// The longest archive name a line keeps, and the longest "snd\" + name an Ogg line opens.
inline constexpr size_t kSoundLineNameLimit = 47;

enum SoundLineKind : uint8_t {
  SoundLineKindOgg = 0,  // an entry of the sound pack "snd\" + name
  SoundLineKindRaw = 1,  // any other value: a raw PCM entry of the archive named name
};

struct SoundLine {
  std::array<int32_t, kSoundLineVariants> variants{};  // archive entry of each variant
  std::string name;
  int32_t playOnce = 0;  // 0: a raw variant loops
  platform::SoundBufferPtr buffer;  // the variant now loaded
  int32_t mark = 0;   // cleared by definitions, stops and line waits; nothing reads it
  int32_t count = 0;  // variants defined
  uint8_t kind = SoundLineKindOgg;
  int32_t last = 0;  // the variant chosen last
};

extern std::array<SoundLine, kSoundLineCount> gSoundLines;
// 0: the poll restarts finished lines; 2: done.
extern int32_t gSoundLineState;

// Every line's variants, count, play-once flag and kind cleared, the poll re-armed; buffers stay.
void ClearSoundLines();
// The state of this module as before a run: no line defined, no buffer held.
void ResetSoundLines();
// Sets variant `variant` of a line and counts it (at most 32). Ignored for a line outside 0..4, a
// variant outside 0..31 or a name longer than kSoundLineNameLimit: the record has room for no more.
void DefineSoundLineVariant(int32_t entry, int32_t playOnce, int line, int variant, const std::string& name,
                            int kind);
// True when a variant started or the line has none; false, doing nothing, while the line still holds
// a buffer.
bool StartSoundLine(int line);
bool StopSoundLine(int line);
// Every line stopped where it is; the buffers stay.
bool StopAllSoundLines();
// The pause form is StopAllSoundLines; the resume form is never asked for and does nothing.
bool PauseOrResumeSoundLines(bool resume);
// Lines 0, 3 and 4 take the current settings again, then every line plays on.
bool ResumeSoundLinesWithSettings();
void SetSoundLineVolume(int line, int32_t volume);
// The play position of the line's buffer; 0 without a buffer.
int GetSoundLinePosition(int line);
void ClearSoundLineMark(int line);
// The temp movie's per-frame step: each finished line starts again with a new variant.
void PollSoundLines();
