// The audio device, its channels and the sound requests: music, one voice, four rotating sound-effect
// slots, an extra sound-effect channel and three preloaded interface sounds. Everything here runs on
// the main thread; the decode workers of the sound archives fill the buffers.
#pragma once
#include <array>
#include <cstdint>

#include "engine/state/sound_settings.h"
#include "platform/audio.h"
#include "platform/window.h"

inline constexpr int kLastVoiceCharacter = 20;

// The first argument of PlaySoundByKind: what to play, from which archive, on which channel.
enum SoundKind : int32_t {
  SoundKindBgm = 0,
  SoundKindSe = 1,
  SoundKindVoice = 2,  // 2, 3, 4: characters 0, 1, 2
  SoundKindSeExtra = 5,
  SoundKindSeSlot0 = 6,
  SoundKindVoiceByArchive = 7,  // 7 + ch, and every value no other kind takes
  SoundKindSeReuse = 0x1000,
  SoundKindHoverSound = 0x10000,
  SoundKindClickSound = 0x20000,
  SoundKindRawSeRepeat = 0x1000000,  // + repeat count
  SoundKindVoiceEx = 0x10000000,     // + ch
};

// The argument of StopSoundChannels.
enum SoundChannelMask : uint32_t {
  SoundChannelVoice = 0x01,
  SoundChannelSe0 = 0x02,
  SoundChannelSe1 = 0x04,
  SoundChannelSe2 = 0x08,
  SoundChannelSe0Pause = 0x10,  // muted and stopped, the buffer kept
  SoundChannelSe3 = 0x20,
  SoundChannelSeExtra = 0x40,
};

// What a SoundKind value asks for, tested in the dispatcher's order. `arg` is the character of the
// voice kinds and the repeat count of the raw kind.
enum class SoundRoute : uint8_t {
  Bgm,
  Se,
  Voice,
  SeExtra,
  SeSlot0,
  RawSeRepeat,
  VoiceEx,
  HoverSound,
  ClickSound,
  SeReuse,
  VoiceByArchive
};
struct SoundRequest {
  SoundRoute route;
  int32_t arg = 0;
};
SoundRequest ClassifySoundKind(int32_t kind);

// ---- channels (null while empty) ----------------------------------------------------------------
extern platform::SoundBufferPtr gBgmBuffer;
extern platform::SoundBufferPtr gVoiceBuffer;
extern std::array<platform::SoundBufferPtr, 4> gSeSlotBuffers;
extern platform::SoundBufferPtr gSeExtraBuffer;
extern platform::SoundBufferPtr gHoverSoundBuffer;
extern platform::SoundBufferPtr gClickSoundBuffer;
extern platform::SoundBufferPtr gChoiceHoverSoundBuffer;

// ---- request memory ------------------------------------------------------------------------------
struct VoiceRequest {
  int32_t index = -1;  // -1 none
  int32_t character = -1;
};
extern int32_t gSeSlotCounter;              // the SE slot the next SoundKindSe fills
extern VoiceRequest gLastVoiceByArchive;
extern int32_t gLastVoiceEx;                // -1 none
extern int32_t gLastSeReuse;                // -1 none
extern int32_t gLastSpeaker;                // character of the voice last requested
extern int64_t gBgmFadeStart;               // ms; 0 when no fade runs
// What the voice and the extra channel hold, so that a replay never plays another sound than the
// one asked for: set by each load, cleared by each release and when a load is cut short.
extern VoiceRequest gVoiceHolds;
extern int32_t gSeExtraHolds;  // data04.odn entry, -1 none

// ---- volume and pan -------------------------------------------------------------------------------
// A settings level as hundredths of a decibel: music, sound effects, interface and raw sounds
// level x 150 - 3000, voices level x 100 - 2000, kept within what a buffer accepts.
int32_t SoundVolumeOf(int32_t level);
int32_t VoiceVolumeOf(int32_t level);
// The channel's volume under the settings: silent (-10000) while it is switched off.
int32_t MusicVolume();
int32_t SeVolume();
int32_t VoiceVolume(int ch);
// A message record's pan code: 0 centre, 1 left only, anything else right only.
int32_t PanOfCode(int32_t code);
// The pan of the current page (record 0 of the message log).
int32_t CurrentMessagePan();

// ---- device and requests --------------------------------------------------------------------------
// Opens the sound device, or a null output in its place when there is none; false only when neither
// can be started. Preloads the hover and click sounds from data04.odn when it is there.
bool InitAudio(platform::WindowHandle window);
// Stops every worker and channel, then closes the device.
void ReleaseAudio();
// The state of this module as before a run: device closed, every channel empty, the sound settings
// and the request memory cleared.
void ResetAudioState();
// True when the request was carried out or ignored by a setting or a value out of range; false after
// a missing archive (which also ends the game) or when no buffer could be made.
bool PlaySoundByKind(int32_t kind, int32_t index);
// Character ch's voice (0..20) from that character's own archive, loaded anew: the voice of SetCV.
// Characters outside 0..20 have no voice and are ignored.
bool PlayCharacterVoice(int32_t ch, int32_t index);
bool StopSoundChannels(uint32_t mask);
bool StopBgm();
void MarkBgmFadeStart();
// The music fade step, first in every frame.
void UpdateBgmFade();
// Mutes the music while the window is inactive and restores its level when it is active again.
void UpdateBgmOnActivation(bool active);
// A settings level applied to a live channel: 0 music, 1 SE slot 0, 2 the voice, 3 the voice while
// character 1 spoke last.
bool SetChannelVolume(int channel, int32_t level);
bool SetBgmVolumeRaw(int32_t volume);
bool PlaySeSlot0();
void ForgetLastVoice();
void ForgetLastVoiceEx();
int32_t GetSeSlotCounter();
void PreloadChoiceHoverSound();
void PlayChoiceHoverSound();
