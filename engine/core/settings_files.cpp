#include "engine/core/settings_files.h"

#include <array>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/screens/window_color.h"
#include "engine/script/variables.h"
#include "platform/files.h"

uint8_t gOptAutoSpeed = 0;
uint8_t gOptFontFlag = 0;
uint8_t gOptTextSpeed = 0;
uint8_t gOptTextShadow = 0;
uint8_t gFullScreen = 0;
uint8_t gOptWideFullScreen = 0;
uint8_t gOptEffectsOff = 0;
uint8_t gOptSkipReadOnly = 0;
uint8_t gOptAutoWaitVoice = 0;
uint8_t gMovieLoopStop = 0;
uint8_t gOptMovieMenu = 0;
uint8_t gModeFlag = 0;

namespace {

constexpr const char* kSettingsFile = "data\\System.odn";
constexpr const char* kSettingsTemp = "data\\System.odn.tmp";
constexpr const char* kFlagFile = "data\\Flag.odn";
constexpr const char* kFlagTemp = "data\\Flag.odn.tmp";

// Entries 1 to 31 of the sound tables are stored.
constexpr size_t kStoredSounds = 31;
constexpr size_t kMarkBytes = 65'536;
constexpr size_t kUnlockGroups = 128;
constexpr size_t kUnlockPages = 3;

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

// A crash in the middle of a write leaves the old file whole: the bytes go to a temporary file
// that replaces the real one only once it is complete.
bool WriteWhole(const char* name, const char* temp, const uint8_t* bytes, size_t count) {
  std::FILE* f = platform::OpenGameFile(temp, "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes, 1, count, f) == count;
  if (std::fclose(f) != 0 || !written) {
    platform::RemoveGameFile(temp);
    return false;
  }
  return platform::ReplaceGameFile(temp, name);
}

bool LoadSettingsFile() {
  std::FILE* f = platform::OpenGameFile(kSettingsFile, "rb");
  if (!f) return false;
  // Up to the full-screen byte every byte must be there; later ones read past the end as 0xFF.
  bool complete = true;
  auto next = [&](bool required) -> uint8_t {
    if (required && !NotAtEndOfFile(f)) complete = false;
    if (!complete) return 0;
    const int c = std::fgetc(f);
    return uint8_t(c == EOF ? 0xFF : c);
  };
  const uint8_t k0 = Key(0), k1 = Key(1), k2 = Key(2);
  for (size_t i = 1; i <= kStoredSounds; ++i) gSoundLevel[i] = next(true) ^ k0;
  for (size_t i = 1; i <= kStoredSounds; ++i) gSoundOn[i] = (next(true) ^ k0) != 0;
  gOptAutoSpeed = next(true) ^ k1;
  gOptFontFlag = next(true) ^ k1;
  gOptTextSpeed = next(true) ^ k1;
  gOptTextShadow = (next(true) ^ k1) != 0;
  gFullScreen = (next(true) ^ k2) != 0;
  if (!complete) {
    std::fclose(f);
    return false;
  }
  gOptWideFullScreen = (next(false) ^ k2) != 0;
  gOptEffectsOff = next(false) ^ k2;
  gOptSkipReadOnly = (next(false) ^ k2) != 0;
  gOptAutoWaitVoice = (next(false) ^ k2) != 0;
  gMovieLoopStop = next(false) != 0;
  gOptMovieMenu = next(false) != 0;
  gModeFlag = next(false) != 0;
  gLayers[LayerQuickSave].image = next(false);
  int r = next(false), g = next(false), b = next(false), a = next(false);
  InitWindowColor(r, g, b, a);
  std::fclose(f);
  return true;
}

// Marks already set stay set: the file only adds to what memory holds. A file cut short reads on,
// its missing bytes counting as 0xFF.
bool LoadFlagFile() {
  std::FILE* f = platform::OpenGameFile(kFlagFile, "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes(kFlagFileBytes);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  bytes.resize(kFlagFileBytes, 0xFF);
  std::fclose(f);
  const uint8_t k0 = Key(0), k3 = Key(3);
  for (size_t i = 0; i < kMarkBytes; ++i) UnpackBits(bytes[i] ^ k0, &gReadMarks[8 * i]);
  for (size_t g = 0; g < kUnlockGroups; ++g) {
    const uint8_t key = uint8_t(k3 + g);
    for (size_t page = 0; page < kUnlockPages; ++page)
      UnpackBits(bytes[kMarkBytes + 3 * g + page] ^ key, &gOmakeFlags[page][8 * g]);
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

bool SaveSystemAndFlags() {
  const std::array<uint8_t, kSettingsFileBytes> settings = EncodeSettings();
  if (!WriteWhole(kSettingsFile, kSettingsTemp, settings.data(), settings.size())) return false;
  const std::vector<uint8_t> flags = EncodeFlags();
  return WriteWhole(kFlagFile, kFlagTemp, flags.data(), flags.size());
}

void SetDefaultSettings() {
  gFullScreen = gOptWideFullScreen = gOptEffectsOff = gOptSkipReadOnly = gOptMovieMenu = 0;
  gOptAutoSpeed = gOptFontFlag = gOptAutoWaitVoice = gModeFlag = gOptTextShadow = gMovieLoopStop = 1;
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
