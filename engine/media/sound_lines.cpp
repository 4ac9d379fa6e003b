#include "engine/media/sound_lines.h"

#include <cstdio>

#include "engine/media/audio.h"
#include "engine/media/sound_archive.h"
#include "platform/files.h"
#include "platform/random.h"

std::array<SoundLine, kSoundLineCount> gSoundLines;
int32_t gSoundLineState = 0;

namespace {

bool ValidLine(int line) { return line >= 0 && line < kSoundLineCount; }

// An Ogg line takes the settings index of its own number; index 0 is no setting, so line 0 is muted
// until the settings screen gives it the sound-effect level.
int32_t OggLineVolume(int line) {
  return gSoundOn[size_t(line)] ? VoiceVolumeOf(gSoundLevel[size_t(line)]) : platform::kVolumeSilent;
}

// The resume after the settings screen uses the sound scale for the voice lines too.
int32_t VoiceLineResumeVolume(int ch) {
  return gSoundOn[size_t(3 + ch)] ? SoundVolumeOf(gSoundLevel[size_t(3 + ch)]) : platform::kVolumeSilent;
}

// A name the resolver refuses (a path out of the game folder) or that is missing starts nothing.
platform::SoundBufferPtr LoadRawVariant(const SoundLine& l, int32_t entry) {
  if (l.name.empty()) return nullptr;
  std::FILE* archive = platform::OpenGameFile(l.name, "rb");
  if (archive == nullptr) return nullptr;
  platform::SoundBufferPtr buffer = LoadRawPcmSound(entry, archive);
  if (!buffer) return nullptr;
  buffer->SetVolume(SeVolume());
  buffer->Play(l.playOnce == 0);
  return buffer;
}

platform::SoundBufferPtr LoadOggVariant(const SoundLine& l, int line, int32_t entry) {
  const std::string path = "snd\\" + l.name;
  if (l.name.empty() || path.size() > kSoundLineNameLimit) return nullptr;
  std::FILE* archive = platform::OpenGameFile(path, "rb");
  if (archive == nullptr) return nullptr;
  platform::SoundBufferPtr buffer = LoadSoundLineFromPack(entry, archive, OggLineVolume(line), line);
  if (buffer) buffer->Play(false);
  return buffer;
}

}  // namespace

void ClearSoundLines() {
  for (SoundLine& l : gSoundLines) {
    l.variants.fill(0);
    l.count = 0;
    l.playOnce = 0;
    l.kind = SoundLineKindOgg;
  }
  gSoundLineState = 0;
}

void ResetSoundLines() {
  StopAllSoundLines();
  gSoundLines = {};
  gSoundLineState = 0;
}

void DefineSoundLineVariant(int32_t entry, int32_t playOnce, int line, int variant, const std::string& name,
                            int kind) {
  if (!ValidLine(line) || variant < 0 || variant >= kSoundLineVariants || name.size() > kSoundLineNameLimit) return;
  SoundLine& l = gSoundLines[size_t(line)];
  l.variants[size_t(variant)] = entry;
  l.playOnce = playOnce;
  l.mark = 0;
  l.name = name;
  l.kind = uint8_t(kind);
  if (l.count < kSoundLineVariants) l.count += 1;
}

bool StartSoundLine(int line) {
  if (!ValidLine(line)) return true;
  SoundLine& l = gSoundLines[size_t(line)];
  if (l.count <= 0) return true;
  if (l.buffer) return false;
  int32_t r = (platform::Rand() / l.count) % l.count;
  if (r == l.last) r = (r + 1) % l.count;
  l.last = r;
  const int32_t entry = l.variants[size_t(r)];
  l.buffer = l.kind != SoundLineKindOgg ? LoadRawVariant(l, entry) : LoadOggVariant(l, line, entry);
  // A line of one variant plays once and stays quiet until it is defined again; a load that failed
  // has not played it, and the next start tries again.
  if (l.count == 1 && l.buffer) l.count = 0;
  return true;
}

bool StopSoundLine(int line) {
  if (!ValidLine(line)) return true;
  SoundLine& l = gSoundLines[size_t(line)];
  if (l.buffer) {
    l.buffer->Stop();
    l.buffer.reset();
  }
  l.mark = 0;
  return true;
}

bool StopAllSoundLines() {
  for (SoundLine& l : gSoundLines)
    if (l.buffer) l.buffer->Stop();
  return true;
}

bool PauseOrResumeSoundLines(bool resume) {
  if (!resume) StopAllSoundLines();
  return true;
}

bool ResumeSoundLinesWithSettings() {
  if (gSoundLines[0].buffer) gSoundLines[0].buffer->SetVolume(SeVolume());
  if (gSoundLines[3].buffer) gSoundLines[3].buffer->SetVolume(VoiceLineResumeVolume(0));
  if (gSoundLines[4].buffer) gSoundLines[4].buffer->SetVolume(VoiceLineResumeVolume(1));
  for (SoundLine& l : gSoundLines)
    if (l.buffer) l.buffer->Play(l.playOnce == 0);
  return true;
}

void SetSoundLineVolume(int line, int32_t volume) {
  if (ValidLine(line) && gSoundLines[size_t(line)].buffer) gSoundLines[size_t(line)].buffer->SetVolume(volume);
}

int GetSoundLinePosition(int line) {
  if (!ValidLine(line) || !gSoundLines[size_t(line)].buffer) return 0;
  return int(gSoundLines[size_t(line)].buffer->GetCurrentPosition().play);
}

void ClearSoundLineMark(int line) {
  if (ValidLine(line)) gSoundLines[size_t(line)].mark = 0;
}

void PollSoundLines() {
  if (gSoundLineState != 0) return;
  for (int line = 0; line < kSoundLineCount; ++line) {
    const platform::SoundBufferPtr& buffer = gSoundLines[size_t(line)].buffer;
    if (!buffer || buffer->IsPlaying()) continue;
    StopSoundLine(line);
    StartSoundLine(line);
  }
}
