// The settings and flag files: damaged files read at start-up. Whatever was read is written and read
// back unchanged (nothing stored is lost), under any key bytes of the title.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/media/audio.h"
#include "engine/screens/window_color.h"
#include "engine/script/variables.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"

namespace {

// Everything the two files store: sound entries 1 to 31, the switches, the quick-save flag, the
// window colour, the unlock flags and the read marks.
struct Stored {
  std::vector<int32_t> soundLevel;
  std::vector<uint8_t> soundOn;
  std::array<uint8_t, 12> options;
  int32_t quickSave;
  std::array<int, 4> colour;
  std::array<std::array<uint8_t, kOmakeFlagsPerPage>, kOmakePages> omake;
  std::vector<uint8_t> marks;
  bool operator==(const Stored&) const = default;
};

Stored Snapshot() {
  return {std::vector<int32_t>(gSoundLevel.begin() + 1, gSoundLevel.begin() + 32),
          std::vector<uint8_t>(gSoundOn.begin() + 1, gSoundOn.begin() + 32),
          {gOptAutoSpeed, gOptFontFlag, gOptTextSpeed, gOptTextShadow, gFullScreen, gOptWideFullScreen, gOptEffectsOff,
           gOptSkipReadOnly, gOptAutoWaitVoice, gMovieLoopStop, gOptMovieMenu, gModeFlag},
          gLayers[LayerQuickSave].image,
          {GetWindowColorR(), GetWindowColorG(), GetWindowColorB(), GetWindowAlpha()},
          gOmakeFlags,
          std::vector<uint8_t>(gReadMarks.begin(), gReadMarks.end())};
}

// Every stored value set to `value`, and no page read: `value` 0 is the state of a first start, and
// a value that no file gives shows a field that the reader forgets to set.
void SetAllStored(int value) {
  std::fill(gSoundLevel.begin() + 1, gSoundLevel.begin() + 32, value);
  std::fill(gSoundOn.begin() + 1, gSoundOn.begin() + 32, uint8_t(value));
  for (SharedUint8* v : {&gOptAutoSpeed, &gOptFontFlag, &gOptTextSpeed, &gOptTextShadow, &gFullScreen,
                     &gOptWideFullScreen, &gOptEffectsOff, &gOptSkipReadOnly, &gOptAutoWaitVoice, &gMovieLoopStop,
                     &gOptMovieMenu, &gModeFlag})
    *v = uint8_t(value);
  gLayers[LayerQuickSave].image = value;
  int r = value, g = value, b = value, a = value;
  InitWindowColor(r, g, b, a);
  SetDefaultFlags();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  return 0;
}

// The input: four key bytes of the title, a byte saying which files exist, the settings file's length,
// then the settings file and the flag file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  ResetSystemIni();
  for (size_t k = 0; k < 4; ++k) gSystemIniTitle[k] = char(in.Byte());
  const uint8_t present = in.Byte();
  const size_t settingsBytes = in.Byte();
  const std::span<const uint8_t> rest = in.Rest();
  const std::span<const uint8_t> settings = rest.first(std::min(settingsBytes, rest.size()));
  const std::span<const uint8_t> flags = rest.subspan(settings.size());
  platform::RemoveGameFile("data\\System.odn");
  platform::RemoveGameFile("data\\Flag.odn");
  if (!(present & 1)) fuzz::WriteGameFile("data/System.odn", settings);
  if (!(present & 2)) fuzz::WriteGameFile("data/Flag.odn", flags);

  SetAllStored(0);
  LoadSystemAndFlags();
  const Stored read = Snapshot();
  fuzz::Check(SaveSystemAndFlags(), "the settings could not be written");
  SetAllStored(-7);
  fuzz::Check(LoadSystemAndFlags(), "written settings were refused");
  fuzz::Check(Snapshot() == read, "the settings read back differently");
  return 0;
}
