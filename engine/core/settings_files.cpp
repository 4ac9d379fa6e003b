#include "engine/core/settings_files.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/system_ini.h"
#include "engine/state/option_parts.h"
#include "engine/state/sound_settings.h"
#include "engine/state/unlock_flags.h"
#include "platform/files.h"

SharedUint8 gOptAutoSpeed = 0;
SharedUint8 gOptFontFlag = 0;
SharedUint8 gOptTextSpeed = 0;
SharedUint8 gOptTextShadow = 0;
SharedUint8 gFullScreen = 0;
SharedUint8 gOptWideFullScreen = 0;
SharedUint8 gOptEffectsOff = 0;
SharedUint8 gOptSkipReadOnly = 0;
SharedUint8 gOptAutoWaitVoice = 0;
SharedUint8 gMovieLoopStop = 0;
SharedUint8 gOptMovieMenu = 0;
SharedUint8 gModeFlag = 0;

namespace {

constexpr const char* kSettingsFile = "data\\System.odn";
constexpr const char* kFlagFile = "data\\Flag.odn";

// Entries 1 to 31 of the sound tables are stored.
constexpr size_t kStoredSounds = 31;
constexpr size_t kMarkBytes = 65'536;
constexpr size_t kUnlockGroups = 128;
constexpr size_t kUnlockPages = 3;
constexpr size_t kRequiredSettingsBytes = 67;  // through the full-screen byte
constexpr uint8_t kDefaultOff = 0, kDefaultOn = 1;

uint8_t Key(int n) { return uint8_t(GetTitleByte(n)); }

// Eight flags to a byte, bit k for flag k; a flag counts when its byte is exactly 1.
uint8_t PackBits(const uint8_t* flags) {
  uint8_t byte = 0;
  for (int k = 0; k < 8; ++k)
    if (flags[k] == 1) byte |= uint8_t(1u << k);
  return byte;
}

// Set bits set their flags; clear bits leave them as they are.
void UnpackBits(uint8_t byte, uint8_t* flags) {
  for (int k = 0; k < 8; ++k)
    if (byte & (1u << k)) flags[k] = 1;
}

std::array<uint8_t, kSettingsFileBytes> EncodeSettings() {
  const uint8_t k0 = Key(0), k1 = Key(1), k2 = Key(2);
  std::array<uint8_t, kSettingsFileBytes> out{};
  size_t at = 0;
  for (size_t i = 1; i <= kStoredSounds; ++i) out[at++] = uint8_t(gSoundLevel[i]) ^ k0;
  for (size_t i = 1; i <= kStoredSounds; ++i) out[at++] = gSoundOn[i] ^ k0;
  for (uint8_t v : {gOptAutoSpeed, gOptFontFlag, gOptTextSpeed, gOptTextShadow}) out[at++] = v ^ k1;
  for (uint8_t v : {gFullScreen, gOptWideFullScreen, gOptEffectsOff, gOptSkipReadOnly, gOptAutoWaitVoice})
    out[at++] = v ^ k2;
  out[at++] = gMovieLoopStop;
  out[at++] = gOptMovieMenu;
  out[at++] = gModeFlag;
  out[at++] = uint8_t(gLayers[LayerQuickSave].image);
  for (int c : {GetWindowColorR(), GetWindowColorG(), GetWindowColorB(), GetWindowAlpha()}) out[at++] = uint8_t(c);
  return out;
}

std::vector<uint8_t> EncodeFlags() {
  const uint8_t k0 = Key(0), k3 = Key(3);
  std::vector<uint8_t> out;
  out.reserve(kFlagFileBytes);
  for (size_t i = 0; i < kMarkBytes; ++i) out.push_back(PackBits(&gReadMarks[8 * i]) ^ k0);
  for (size_t g = 0; g < kUnlockGroups; ++g) {
    const uint8_t key = uint8_t(k3 + g);
    for (size_t page = 0; page < kUnlockPages; ++page)
      out.push_back(PackBits(&gOmakeFlags[page][8 * g]) ^ key);
  }
  return out;
}

bool LoadSettingsFile() {
  std::FILE* f = platform::OpenGameFile(kSettingsFile, "rb");
  if (!f) return false;
  std::array<uint8_t, kSettingsFileBytes> bytes{};
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const uint8_t k0 = Key(0), k1 = Key(1), k2 = Key(2);
  // Every byte up to the full-screen byte must be there. Reading stops at the first missing one, so
  // the entries after it keep the values they had (the defaults then replace the settings).
  for (size_t at = 0; at < std::min(size, kRequiredSettingsBytes); ++at) {
    const uint8_t b = bytes[at];
    if (at < kStoredSounds) {
      gSoundLevel[at + 1] = b ^ k0;
    } else if (at < 2 * kStoredSounds) {
      gSoundOn[at - kStoredSounds + 1] = (b ^ k0) != 0;
    } else {
      switch (at - 2 * kStoredSounds) {
        case 0: gOptAutoSpeed = b ^ k1; break;
        case 1: gOptFontFlag = b ^ k1; break;
        case 2: gOptTextSpeed = b ^ k1; break;
        case 3: gOptTextShadow = (b ^ k1) != 0; break;
        default: gFullScreen = (b ^ k2) != 0; break;
      }
    }
  }
  if (size < kRequiredSettingsBytes) return false;
  // A later byte that is missing takes its default (0 where there is none): the file is never written
  // short, and reading the gap as 0xFF would switch on every option it holds.
  auto field = [&](size_t at, uint8_t key, uint8_t missing) { return at < size ? uint8_t(bytes[at] ^ key) : missing; };
  gOptWideFullScreen = field(67, k2, kDefaultOff) != 0;
  gOptEffectsOff = field(68, k2, kDefaultOff);
  gOptSkipReadOnly = field(69, k2, kDefaultOff) != 0;
  gOptAutoWaitVoice = field(70, k2, kDefaultOn) != 0;
  gMovieLoopStop = field(71, 0, kDefaultOn) != 0;
  gOptMovieMenu = field(72, 0, kDefaultOff) != 0;
  gModeFlag = field(73, 0, kDefaultOn) != 0;
  gLayers[LayerQuickSave].image = field(74, 0, 0);
  int r = field(75, 0, 0), g = field(76, 0, 0), b = field(77, 0, 0), a = field(78, 0, 0);
  InitWindowColor(r, g, b, a);
  return true;
}

// Marks already set stay set: the file only adds to what memory holds. A file cut short is damage, as
// the engine never writes one: its missing bytes count as unread and locked.
bool LoadFlagFile() {
  std::FILE* f = platform::OpenGameFile(kFlagFile, "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes(kFlagFileBytes);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  const uint8_t k0 = Key(0), k3 = Key(3);
  for (size_t i = 0; i < std::min(kMarkBytes, bytes.size()); ++i) UnpackBits(bytes[i] ^ k0, &gReadMarks[8 * i]);
  for (size_t g = 0; g < kUnlockGroups; ++g) {
    const uint8_t key = uint8_t(k3 + g);
    for (size_t page = 0; page < kUnlockPages; ++page) {
      const size_t at = kMarkBytes + kUnlockPages * g + page;
      if (at < bytes.size()) UnpackBits(bytes[at] ^ key, &gOmakeFlags[page][8 * g]);
    }
  }
  return true;
}

}  // namespace

bool NotAtEndOfFile(std::FILE* file) {
  const int c = std::fgetc(file);
  if (c == EOF) return false;
  std::ungetc(c, file);
  return true;
}

bool LoadSystemAndFlags() {
  const bool settings = LoadSettingsFile();
  if (!settings) SetDefaultSettings();
  const bool flags = LoadFlagFile();
  if (!flags) SetDefaultFlags();
  return settings && flags;
}

// Each file is written even when the other cannot be: a settings file that cannot be replaced must
// not cost the read marks of the play.
bool SaveSystemAndFlags() {
  const std::array<uint8_t, kSettingsFileBytes> settings = EncodeSettings();
  const bool settingsWritten = platform::WriteGameFileWhole(kSettingsFile, settings);
  const std::vector<uint8_t> flags = EncodeFlags();
  const bool flagsWritten = platform::WriteGameFileWhole(kFlagFile, flags);
  return settingsWritten && flagsWritten;
}

void SetDefaultSettings() {
  gFullScreen = gOptWideFullScreen = gOptEffectsOff = gOptSkipReadOnly = gOptMovieMenu = kDefaultOff;
  gOptAutoSpeed = gOptFontFlag = gOptAutoWaitVoice = gModeFlag = gOptTextShadow = gMovieLoopStop = kDefaultOn;
  gOptTextSpeed = 2;
  for (size_t i = 1; i <= 23; ++i) {
    gSoundOn[i] = 1;
    gSoundLevel[i] = 10;
  }
  // The music fade state and the auto-advance start and delay.
  gSoundLevel[35] = gSoundLevel[36] = gSoundLevel[37] = 0;
  gLayers[LayerQuickSave].image = 0;
}

void SetDefaultFlags() {
  gReadMarks.fill(0);
  for (auto& page : gOmakeFlags) page.fill(0);
}

void ResetSettingsFiles() {
  for (SharedUint8* setting : {&gOptAutoSpeed, &gOptFontFlag, &gOptTextSpeed, &gOptTextShadow, &gFullScreen,
                           &gOptWideFullScreen, &gOptEffectsOff, &gOptSkipReadOnly, &gOptAutoWaitVoice,
                           &gMovieLoopStop, &gOptMovieMenu, &gModeFlag})
    *setting = 0;
}
