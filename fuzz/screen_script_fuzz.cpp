// The screen-script reader over a damaged data06.odn: the statement syntax over the whole text, then
// menu entries run with their If-blocks and keywords into the menu tables, chart entries into the
// chart's records, the window layouts and the settings screen, and extra-menu and custom choice
// entries read into their screens, which are then hovered and drawn. The input is an option byte
// (the entry and the animation slot) and the descrambled archive; the target scrambles it into the
// file the reader opens.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/animations.h"
#include "engine/core/frame_buffers.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/play_state.h"
#include "engine/screens/chart.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/menu_screens.h"
#include "engine/screens/process_screens.h"
#include "engine/screens/screen_script.h"
#include "engine/screens/settings_drawing.h"
#include "engine/screens/settings_screen.h"
#include "engine/screens/window_layout.h"
#include "fuzz/fuzz_support.h"
#include "tools/odnkit/screen_script_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpProcess();
  gScreenWidth = 800;
  gScreenHeight = 600;
  // The work images that the lines and slot labels write into.
  fuzz::Check(InitFrameBuffers(1), "no work images");
  std::atexit([] { ResetFrameBuffers(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t options = in.Byte();
  const std::span<const uint8_t> plain = in.Rest();

  // Every statement read ends inside the text and moves on.
  ScreenStatement s;
  for (size_t at = 0; at < plain.size();) {
    const std::ptrdiff_t used = ParseScreenStatement(plain.subspan(at), s);
    if (used < 0) {
      const size_t dollar = size_t(std::find(plain.begin() + std::ptrdiff_t(at), plain.end(), '$') - plain.begin());
      if (dollar >= plain.size()) break;
      at = dollar + 1;
      continue;
    }
    fuzz::Check(used > 0 && size_t(used) <= plain.size() - at, "a statement read past its text");
    fuzz::Check(s.Name().size() <= kScreenNameLimit, "a name past its limit");
    at += size_t(used);
  }

  std::vector<uint8_t> file(plain.begin(), plain.end());
  odnkit::ScrambleScreenScripts(file);
  fuzz::WriteGameFile("data06.odn", file);
  ResetMenuScreenState();
  ClearFrameAnimations();
  ClearAnimeSlots();
  const int slot = (options >> 4) % 6;  // five animation slots and one past them
  for (int entry : {options & 0x0F, 10, 20, 21, -1}) fuzz::Check(RunMenuScript(entry, slot), "a readable file was refused");
  // The chart reader: its records are then drawn and hovered over, wherever its numbers put them.
  for (int entry : {options & 0x0F, 60}) {
    fuzz::Check(LoadChartScreen(entry), "a readable chart was refused");
    gClickWait = 1;
    for (int x : {0, 200, 799}) ChartScreenMouseMove(x, x * 3 / 4);
    ComposeChartScreen();
  }
  // The sample's extra menu, gallery and custom choice, and the entry the option names.
  for (int entry : {70, 71, options & 0x0F}) {
    fuzz::Check(LoadProcessScreen(entry), "a readable file was refused");
    for (int x : {0, 150, 400, 799}) ProcessScreenMouseMove(x, x * 3 / 4);
    ComposeProcessScreen();
  }
  for (int entry : {75, options & 0x0F}) {
    fuzz::Check(LoadCustomChoiceScreen(entry, 0), "a readable file was refused");
    for (int x : {0, 260, 799}) CustomChoiceMouseMove(x, x * 3 / 4);
    ComposeCustomChoiceScreen();
  }
  // The message-window layout and the settings screen read their entries from the same file; every
  // record they name stays inside its table, and the settings screen is drawn and hovered.
  for (int entry : {options & 0x0F, 40, -1}) {
    fuzz::Check(LoadWindowLayout(entry), "a readable file was refused");
    UpdateSideMenu(options, options * 2);
    fuzz::Check(LoadOptionScreen(entry), "a readable file was refused");
    RenderOptionScreen();
    for (int k = 0; k < 4; ++k) {
      const int x = (options * 37 + k * 211) % 800, y = (options * 53 + k * 149) % 600;
      OptionScreenMouseMove(x, y);
    }
  }
  gGameMode = 0;
  gQuitRequested = 0;
  return 0;
}
