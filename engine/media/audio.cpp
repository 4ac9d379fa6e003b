/*
 * Plays music, voices and sound effects from the game's archives, each channel keeping its current
 * sound in a global buffer. A request enters as a kind number, is turned into a route and an
 * argument, and ends in a loader that fills the channel and starts it. Next to the buffers stand
 * two sorts of memory, what was last asked for and what a buffer really holds, and a sound is
 * replayed without loading only when both agree. Requests that are switched off or out of range
 * count as success; a missing archive is reported and gives false. InitAudio must open a device
 * before sounds are requested, and ReleaseAudio lets the buffers go before it closes that device.
 */
#include "engine/media/audio.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/fatal_error.h"
#include "engine/media/ogg_decoder.h"
#include "engine/media/sound_archive.h"
#include "engine/state/message_log.h"
#include "engine/state/shell_state.h"
#include "platform/clock.h"
#include "platform/files.h"

// Null means the channel is empty, so test a buffer before using it.
platform::SoundBufferPtr gBgmBuffer;
platform::SoundBufferPtr gVoiceBuffer;
std::array<platform::SoundBufferPtr, 4> gSeSlotBuffers;
platform::SoundBufferPtr gSeExtraBuffer;
platform::SoundBufferPtr gHoverSoundBuffer;
platform::SoundBufferPtr gClickSoundBuffer;
platform::SoundBufferPtr gChoiceHoverSoundBuffer;

// The slot the next PlaySe fills, from 0 to 3.
int32_t gSeSlotCounter = 0;
// What was last asked for, noted even when the load then fails or the voice is off. gVoiceHolds
// and gSeExtraHolds tell what was really loaded.
VoiceRequest gLastVoiceByArchive;
int32_t gLastVoiceEx = -1;
int32_t gLastSeReuse = -1;
int32_t gLastSpeaker = 0;
int64_t gBgmFadeStart = 0;
VoiceRequest gVoiceHolds;
int32_t gSeExtraHolds = -1;

namespace {

// The error codes of the missing-archive box, one per archive.
constexpr uint32_t kMusicArchiveError = 0x18576503;
constexpr uint32_t kSeArchiveError = 0x18546504;
constexpr uint32_t kVoice0ArchiveError = 0x18525410;
constexpr uint32_t kVoice1ArchiveError = 0x18505420;
constexpr uint32_t kVoiceArchiveError = 0x18512230;

constexpr const char* kMusicArchive = "data05.odn";
constexpr const char* kSeArchive = "data04.odn";
constexpr int kHoverSoundEntry = 7;
constexpr int kClickSoundEntry = 9;
constexpr int kChoiceHoverSoundEntry = 13;
// The decoder slots of the channels that do not rotate.
constexpr int kSeExtraDecoder = 4;

// The result is false in every case, so a caller can report and leave in one statement.
bool ArchiveMissing(uint32_t errorCode) {
  ReportMissingArchive(errorCode);
  return false;
}

// Guards the arrays too: a voice's switch and level sit at index 3 + ch, so an unchecked number
// could read past them.
bool ValidVoiceCharacter(int32_t ch) { return ch >= 0 && ch <= kLastVoiceCharacter; }

// Stop, rewind, volume, play once: a replay never touches the archive.
void Replay(platform::SoundBuffer& buffer, int32_t volume) {
  buffer.Stop();
  buffer.SetCurrentPosition(0);
  buffer.SetVolume(volume);
  buffer.Play(false);
}

// Workers still decoding into this buffer are stopped before it is let go; in the other order they
// could write to a buffer already released.
void ReleaseSeChannel(platform::SoundBufferPtr& channel) {
  if (!channel) return;
  StopSeWorkersWriting(channel.get());
  channel->Stop();
  channel.reset();
}

void ResetRequestMemory() {
  gSeSlotCounter = 0;
  gLastVoiceByArchive = {};
  gLastVoiceEx = -1;
  gLastSeReuse = -1;
  gBgmFadeStart = 0;
  gVoiceHolds = {};
  gSeExtraHolds = -1;
}

bool PlayBgm(int32_t index) {
  // Opened only to see whether the archive is there: PlayBgmFromPack gets no file handle, so this
  // one is closed again.
  std::FILE* archive = platform::OpenGameFile(kMusicArchive, "rb");
  if (archive == nullptr) return ArchiveMissing(kMusicArchiveError);
  std::fclose(archive);
  return PlayBgmFromPack(index, SoundVolumeOf(gSoundLevel[1]));
}

// Loads a data04.odn entry into an SE channel; `play` says whether it is heard now.
bool LoadSeChannel(platform::SoundBufferPtr& channel, int32_t index, int decoderSlot, bool play) {
  std::FILE* archive = platform::OpenGameFile(kSeArchive, "rb");
  if (archive == nullptr) return ArchiveMissing(kSeArchiveError);
  // The open file goes to the loader and is not closed here. The old buffer goes in as well, and
  // the result replaces it, so a failed load leaves the channel empty.
  channel = LoadSeFromPack(index, archive, SeVolume(), channel, decoderSlot);
  if (!channel) return false;
  channel->SetVolume(SeVolume());
  if (play) channel->Play(false);
  return true;
}

// Effects rotate through four slots so that they can overlap: the fifth takes the place of the
// first. The slot number also picks the decoder.
bool PlaySe(int32_t index) {
  const int slot = gSeSlotCounter;
  std::FILE* archive = platform::OpenGameFile(kSeArchive, "rb");
  if (archive == nullptr) return ArchiveMissing(kSeArchiveError);
  platform::SoundBufferPtr& channel = gSeSlotBuffers[size_t(slot)];
  channel = LoadSeFromPack(index, archive, SeVolume(), channel, slot);
  // Slot 3 is followed by (3 + 1) % 4 = 0. The counter moves on even if the load failed, but not
  // if the archive is missing.
  gSeSlotCounter = (slot + 1) % 4;
  if (!channel) return false;
  channel->SetVolume(SeVolume());
  if (gSoundOn[2]) channel->Play(false);
  return true;
}

bool PlaySeExtra(int32_t index, bool play) {
  // Cleared before the load, so that after a failure RequestSeReuse does not take the channel for
  // one holding the old entry.
  gSeExtraHolds = -1;
  if (!LoadSeChannel(gSeExtraBuffer, index, kSeExtraDecoder, play)) return false;
  gSeExtraHolds = index;
  return true;
}

bool PlaySeSlot0Entry(int32_t index) {
  // The extra channel's decode is cut short when its decoder slot is taken over.
  if (SeWorkerDecoding(kSeExtraDecoder, gSeExtraBuffer.get())) gSeExtraHolds = -1;
  // The buffer is slot 0's but the decoder is the extra channel's, so the two channels cannot
  // decode at the same time.
  return LoadSeChannel(gSeSlotBuffers[0], index, kSeExtraDecoder, true);
}

bool PlayRawSe(int32_t index, int32_t times) {
  // A count out of range plays nothing and is no error.
  if (times < 1 || times > kMaxRawRepeats) return true;
  std::FILE* archive = platform::OpenGameFile(kSeArchive, "rb");
  if (archive == nullptr) return ArchiveMissing(kSeArchiveError);
  // This loader is not given the old buffer, unlike LoadSeFromPack, so the channel has to be
  // released first.
  ReleaseSeChannel(gSeSlotBuffers[0]);
  gSeSlotBuffers[0] = LoadRepeatedRawPcmSound(index, archive, times);
  if (!gSeSlotBuffers[0]) return false;
  gSeSlotBuffers[0]->SetVolume(SeVolume());
  gSeSlotBuffers[0]->Play(false);
  return true;
}

// The voice of character ch, entry index, from `archiveName`; the previous voice stops either way.
bool PlayVoice(int32_t ch, int32_t index, const std::string& archiveName, uint32_t errorCode) {
  // This also empties gVoiceHolds, which is filled again only after a successful load; a failed or
  // switched-off voice is therefore never replayed.
  StopSoundChannels(SoundChannelVoice);
  // Noted even when the voice is off; SetChannelVolume's channel 3 depends on it.
  gLastSpeaker = ch;
  if (!gSoundOn[size_t(3 + ch)]) return true;
  std::FILE* archive = platform::OpenGameFile(archiveName, "rb");
  if (archive == nullptr) return ArchiveMissing(errorCode);
  if (!PlayVoiceFromPack(index, archive, VoiceVolume(ch))) return false;
  gVoiceHolds = {index, ch};
  return true;
}

bool PlayVoiceOfArchive(int32_t ch, int32_t index) {
  char name[32];
  // At least two digits: character 5 gives snd\data05.odn, 12 gives snd\data12.odn.
  std::snprintf(name, sizeof name, "snd\\data%.2d.odn", ch);
  return PlayVoice(ch, index, name, kVoiceArchiveError);
}

bool VoiceHeld(int32_t ch, int32_t index) {
  return gVoiceBuffer && gVoiceHolds.character == ch && gVoiceHolds.index == index;
}

bool RequestVoiceEx(int32_t ch, int32_t index) {
  if (!ValidVoiceCharacter(ch)) return true;
  // The memory has the index alone, so VoiceHeld must check the character too. ForgetLastVoiceEx
  // forces a fresh load even while the voice is still held.
  if (index == gLastVoiceEx && VoiceHeld(ch, index)) {
    // Heard again even while that voice is switched off.
    Replay(*gVoiceBuffer, VoiceVolumeOf(gSoundLevel[size_t(3 + ch)]));
    return true;
  }
  gLastVoiceEx = index;
  return PlayVoiceOfArchive(ch, index);
}

bool RequestVoiceByArchive(int32_t ch, int32_t index) {
  // No character beyond the voice settings has an archive: the settings screen's extended previews
  // land here and must not end the game on a missing file.
  if (!ValidVoiceCharacter(ch)) return true;
  if (index == gLastVoiceByArchive.index && ch == gLastVoiceByArchive.character && VoiceHeld(ch, index)) {
    Replay(*gVoiceBuffer, VoiceVolumeOf(gSoundLevel[size_t(3 + ch)]));
    return true;
  }
  gLastVoiceByArchive = {index, ch};
  return PlayVoiceOfArchive(ch, index);
}

bool RequestSeReuse(int32_t index) {
  // Leaves before the memory is touched, so nothing is loaded while effects are off.
  if (!gSoundOn[2]) return true;
  if (index == gLastSeReuse && gSeExtraBuffer && gSeExtraHolds == index) {
    Replay(*gSeExtraBuffer, SeVolume());
    return true;
  }
  gLastSeReuse = index;
  return PlaySeExtra(index, true);
}

void ReplayInterfaceSound(const platform::SoundBufferPtr& buffer) {
  if (gSoundOn[2] && buffer) Replay(*buffer, SeVolume());
}

}  // namespace

// The order of the tests matters. Exact values come before the bit tests, a kind with both bits
// counts as a raw repeat, and the hover, click and reuse kinds reach their own lines only if they
// carry neither bit.
SoundRequest ClassifySoundKind(int32_t kind) {
  if (kind == SoundKindBgm) return {SoundRoute::Bgm};
  if (kind == SoundKindSe) return {SoundRoute::Se};
  if (kind >= 2 && kind <= 4) return {SoundRoute::Voice, kind - SoundKindVoice};
  if (kind == SoundKindSeExtra) return {SoundRoute::SeExtra};
  if (kind == SoundKindSeSlot0) return {SoundRoute::SeSlot0};
  // Only the flag is taken off, so flag + 3 means three repeats. The subtraction is unsigned
  // because a signed one could overflow.
  if (kind & SoundKindRawSeRepeat) return {SoundRoute::RawSeRepeat, int32_t(uint32_t(kind) - SoundKindRawSeRepeat)};
  if (kind & SoundKindVoiceEx) return {SoundRoute::VoiceEx, int32_t(uint32_t(kind) - SoundKindVoiceEx)};
  if (kind == SoundKindHoverSound) return {SoundRoute::HoverSound};
  if (kind == SoundKindClickSound) return {SoundRoute::ClickSound};
  if (kind == SoundKindSeReuse) return {SoundRoute::SeReuse};
  // Everything unknown ends here, possibly with an argument that is no character;
  // RequestVoiceByArchive ignores those.
  return {SoundRoute::VoiceByArchive, int32_t(uint32_t(kind) - uint32_t(SoundKindVoiceByArchive))};
}

int32_t SoundVolumeOf(int32_t level) {
  // Before clamping, level 0 gives -3000, 10 gives -1500 and 20 gives 0. The 64-bit product keeps
  // an extreme level from overflowing.
  return int32_t(std::clamp<int64_t>(int64_t(level) * 150 - 3000, platform::kVolumeSilent, platform::kVolumeFull));
}

int32_t VoiceVolumeOf(int32_t level) {
  // A flatter slope than SoundVolumeOf: level 10 gives -1000 here, not -1500, and both meet at 0
  // for level 20.
  return int32_t(std::clamp<int64_t>(int64_t(level) * 100 - 2000, platform::kVolumeSilent, platform::kVolumeFull));
}

int32_t MusicVolume() { return gSoundOn[1] ? SoundVolumeOf(gSoundLevel[1]) : platform::kVolumeSilent; }
int32_t SeVolume() { return gSoundOn[2] ? SoundVolumeOf(gSoundLevel[2]) : platform::kVolumeSilent; }
int32_t VoiceVolume(int ch) {
  if (!ValidVoiceCharacter(ch) || !gSoundOn[size_t(3 + ch)]) return platform::kVolumeSilent;
  return VoiceVolumeOf(gSoundLevel[size_t(3 + ch)]);
}

int32_t PanOfCode(int32_t code) {
  if (code == 0) return platform::kPanCenter;
  return code == 1 ? platform::kPanLeft : platform::kPanRight;
}

int32_t CurrentMessagePan() { return PanOfCode(gBacklog[0].pan); }

bool InitAudio(platform::WindowHandle window) {
  ResetRequestMemory();
  // Without a sound device (no sound server, a headless machine) the game still plays: every sound
  // runs its course on a null output, unheard.
  if (!platform::OpenAudioDevice()) {
    std::fputs("audio: no sound device; playing without sound\n", stderr);
    if (!platform::OpenNullAudioDevice()) return false;
  }
  for (platform::SoundBufferPtr& slot : gSeSlotBuffers) ReleaseSeChannel(slot);
  ReleaseSeChannel(gSeExtraBuffer);
  // Without data04.odn there are no interface sounds, and their requests do nothing.
  if (std::FILE* archive = platform::OpenGameFile(kSeArchive, "rb"))
    gHoverSoundBuffer = PreloadSeFromPack(kHoverSoundEntry, archive, 0, gHoverSoundBuffer);
  // Opened a second time because the first handle was given to the preload above.
  if (std::FILE* archive = platform::OpenGameFile(kSeArchive, "rb"))
    gClickSoundBuffer = PreloadSeFromPack(kClickSoundEntry, archive, 0, gClickSoundBuffer);
  return true;
}

void ReleaseAudio() {
  StopSoundChannels(SoundChannelVoice);
  StopBgm();
  StopAllSeWorkers();
  // Four rotating decoder slots and the extra one, kSeExtraDecoder.
  for (int slot = 0; slot < 5; ++slot) {
    CloseSeDecoder(slot);
    FreeSoundData(gSeData[size_t(slot)]);
  }
  for (platform::SoundBufferPtr* channel : {&gHoverSoundBuffer, &gClickSoundBuffer, &gSeSlotBuffers[0],
                                            &gSeSlotBuffers[1], &gSeSlotBuffers[2], &gSeSlotBuffers[3],
                                            &gSeExtraBuffer, &gChoiceHoverSoundBuffer})
    ReleaseSeChannel(*channel);
  platform::CloseAudioDevice();
  ResetRequestMemory();
}

void ResetAudioState() {
  ReleaseAudio();
  for (platform::SoundBufferPtr* channel : {&gBgmBuffer, &gVoiceBuffer, &gSeSlotBuffers[0], &gSeSlotBuffers[1],
                                            &gSeSlotBuffers[2], &gSeSlotBuffers[3], &gSeExtraBuffer,
                                            &gHoverSoundBuffer, &gClickSoundBuffer, &gChoiceHoverSoundBuffer})
    channel->reset();
  // ReleaseAudio leaves switches and levels alone; after this, all sounds count as off until the
  // settings are filled in again.
  gSoundOn.fill(0);
  gSoundLevel.fill(0);
  gLastSpeaker = 0;
}

bool PlaySoundByKind(int32_t kind, int32_t index) {
  const SoundRequest request = ClassifySoundKind(kind);
  switch (request.route) {
    case SoundRoute::Bgm:
      return PlayBgm(index);
    case SoundRoute::Se:
      return PlaySe(index);
    case SoundRoute::Voice: {
      static const uint32_t kErrors[] = {kVoice0ArchiveError, kVoice1ArchiveError, kVoiceArchiveError};
      char name[32];
      std::snprintf(name, sizeof name, "Snd\\data%.2d.odn", request.arg);
      return PlayVoice(request.arg, index, name, kErrors[request.arg]);
    }
    case SoundRoute::SeExtra:
      // With effects off the entry is still loaded, only not started, whereas the reuse route
      // skips the load as well.
      return PlaySeExtra(index, gSoundOn[2] != 0);
    case SoundRoute::SeSlot0:
      return PlaySeSlot0Entry(index);
    case SoundRoute::RawSeRepeat:
      return PlayRawSe(index, request.arg);
    case SoundRoute::VoiceEx:
      return RequestVoiceEx(request.arg, index);
    case SoundRoute::HoverSound:
      ReplayInterfaceSound(gHoverSoundBuffer);
      return true;
    case SoundRoute::ClickSound:
      ReplayInterfaceSound(gClickSoundBuffer);
      return true;
    case SoundRoute::SeReuse:
      return RequestSeReuse(index);
    case SoundRoute::VoiceByArchive:
      return RequestVoiceByArchive(request.arg, index);
  }
  return true;
}

bool PlayCharacterVoice(int32_t ch, int32_t index) {
  if (!ValidVoiceCharacter(ch)) return true;
  // Only kinds 2 to 4 are classified as voices, so later characters go straight to their archive.
  // Neither way consults the request memory, so the voice is loaded anew each time.
  if (ch <= 2) return PlaySoundByKind(SoundKindVoice + ch, index);
  return PlayVoiceOfArchive(ch, index);
}

bool StopSoundChannels(uint32_t mask) {
  if (mask & SoundChannelVoice) {
    CloseVoiceDecoder();
    FreeSoundData(gVoiceData);
    if (gVoiceBuffer) gVoiceBuffer->Stop();
    gVoiceBuffer.reset();
    gVoiceHolds = {};
  }
  if (mask & SoundChannelSe0) ReleaseSeChannel(gSeSlotBuffers[0]);
  if (mask & SoundChannelSe1) ReleaseSeChannel(gSeSlotBuffers[1]);
  if (mask & SoundChannelSe2) ReleaseSeChannel(gSeSlotBuffers[2]);
  // Silences the slot but keeps its buffer, so PlaySeSlot0 can start it again. If the Se0 bit is
  // set too, the channel is already gone and nothing happens here.
  if ((mask & SoundChannelSe0Pause) && gSeSlotBuffers[0]) {
    gSeSlotBuffers[0]->SetVolume(platform::kVolumeSilent);
    gSeSlotBuffers[0]->Stop();
  }
  if (mask & SoundChannelSe3) ReleaseSeChannel(gSeSlotBuffers[3]);
  if (mask & SoundChannelSeExtra) {
    ReleaseSeChannel(gSeExtraBuffer);
    gSeExtraHolds = -1;
  }
  return true;
}

bool StopBgm() {
  CloseBgmDecoder();
  FreeSoundData(gBgmData);
  if (gBgmBuffer) gBgmBuffer->Stop();
  gBgmBuffer.reset();
  return true;
}

// Call this when a fade begins: UpdateBgmFade measures from this mark, and a stale one would make
// the volume jump or end the fade at once.
void MarkBgmFadeStart() { gBgmFadeStart = platform::TimeMs(); }

// Meant to be called repeatedly: state 2 stops the music now, state 1 lowers it by the time
// elapsed, and other states do nothing.
void UpdateBgmFade() {
  if (gBgmFadeState == 2) {
    StopBgm();
    gBgmFadeState = 0;
    return;
  }
  if (gBgmFadeState != 1) return;
  const int64_t level = gSoundLevel[1];
  const int64_t fadeTime = gBgmFadeTime;
  int64_t volume = platform::kVolumeSilent;
  // A fade time of 0 or less stops at once; a step of 0 would never end the fade.
  if (fadeTime > 0) {
    // Volume units lost per millisecond. Level 20 with a fade time of 1000 gives (10000 - 3000) /
    // 1000 = 7, so from 0 the volume is -3500 after 500 ms and passes -8000 after 1143 ms. A fade
    // time of 20000 divides to 0 and is raised to 1.
    const int64_t step = std::max<int64_t>(1, (10000 - level * 150) / fadeTime);
    volume = level * 150 - 3000 - step * platform::ElapsedSince(gBgmFadeStart);
  }
  if (volume <= -8000) {
    StopBgm();
    gBgmFadeState = 0;
    gBgmFadeStart = 0;
    return;
  }
  // Only the upper bound needs a limit, as -8000 and below has returned already. With music off
  // the volume is left alone, yet the fade still runs to its stop.
  if (gSoundOn[1] && gBgmBuffer) gBgmBuffer->SetVolume(int32_t(std::min<int64_t>(volume, platform::kVolumeFull)));
}

// The music is muted, not stopped, so it needs no reload when the window is active again. If it is
// switched off, activation leaves its volume as it is.
void UpdateBgmOnActivation(bool active) {
  if (!gBgmBuffer) return;
  if (!active)
    gBgmBuffer->SetVolume(platform::kVolumeSilent);
  else if (gSoundOn[1])
    gBgmBuffer->SetVolume(SoundVolumeOf(gSoundLevel[1]));
}

// These channel numbers are not indexes into gSoundLevel. The level is applied to the buffer
// alone: it is not stored, and the on switches are not consulted.
bool SetChannelVolume(int channel, int32_t level) {
  switch (channel) {
    case 0:
      if (gBgmBuffer) gBgmBuffer->SetVolume(SoundVolumeOf(level));
      break;
    case 1:
      if (gSeSlotBuffers[0]) gSeSlotBuffers[0]->SetVolume(SoundVolumeOf(level));
      break;
    case 2:
      if (gVoiceBuffer) gVoiceBuffer->SetVolume(VoiceVolumeOf(level));
      break;
    case 3:
      if (gVoiceBuffer && gLastSpeaker == 1) gVoiceBuffer->SetVolume(VoiceVolumeOf(level));
      break;
    default:
      break;
  }
  return true;
}

bool SetBgmVolumeRaw(int32_t volume) {
  if (gBgmBuffer) gBgmBuffer->SetVolume(volume);
  return true;
}

bool PlaySeSlot0() {
  // Neither rewinds nor sets a volume, so after the pause bit the slot stays silent until
  // SetChannelVolume raises it.
  if (gSeSlotBuffers[0]) gSeSlotBuffers[0]->Play(false);
  return true;
}

// The voice itself stays loaded and playing; only the next request for it by archive has to load
// again.
void ForgetLastVoice() { gLastVoiceByArchive.index = -1; }

// None, not entry 0: a following request for entry 0 must load it.
void ForgetLastVoiceEx() { gLastVoiceEx = -1; }

int32_t GetSeSlotCounter() { return gSeSlotCounter; }

void PreloadChoiceHoverSound() {
  if (gChoiceHoverSoundBuffer) return;
  std::FILE* archive = platform::OpenGameFile(kSeArchive, "rb");
  // Unlike a requested sound, a missing archive is not reported here; the count-down is then
  // simply unheard.
  if (archive == nullptr) return;
  gChoiceHoverSoundBuffer = PreloadSeFromPack(kChoiceHoverSoundEntry, archive, 0, gChoiceHoverSoundBuffer);
}

// Heard whether or not sound effects are on: it is the count-down of a timed choice.
void PlayChoiceHoverSound() {
  // SeVolume would give silence with effects off, so the level is converted directly.
  if (gChoiceHoverSoundBuffer) Replay(*gChoiceHoverSoundBuffer, SoundVolumeOf(gSoundLevel[2]));
}
