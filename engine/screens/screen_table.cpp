#include "engine/screens/screen_table.h"

#include <limits>
#include <mutex>

#include "engine/core/compositor.h"
#include "engine/screens/backlog_screen.h"
#include "engine/screens/chart.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/custom_choice.h"
#include "engine/screens/menu_input.h"
#include "engine/screens/process_screens.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/settings_drawing.h"
#include "engine/screens/window_layout.h"
#include "engine/screens/settings_screen.h"
#include "engine/script/play_state.h"
#include "engine/state/shell_state.h"

namespace {

void ComposeAdventure() { ComposeAdventureFrame(); }

void ProcessHover(int x, int y) { ProcessScreenMouseMove(x, y); }
// The side menu opens and closes over the choice as over text play; the screen draws its records, so
// they change under the lock as the choice's own hover does.
void CustomChoiceHover(int x, int y) {
  std::lock_guard lock(gEngineLock);
  UpdateSideMenu(x, y);
  CustomChoiceMouseMove(x, y);
}

constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();

// {first mode, last mode, compose, left click, right click, hover, key}
constexpr ScreenHandlers kScreens[] = {
    // Menus of the screen scripts over the adventure frame, and the viewer's wait.
    {GameModeMenu, GameModeMenuAlt, ComposeAdventure, MenuClick, MenuRightClick, MenuHover, nullptr},
    {GameModeLoadMenu, GameModeLoadMenu, ComposeAdventure, LoadMenuClick, MenuRightClick, LoadMenuHover, nullptr},
    {GameModeFlagMenu, GameModeFlagMenuAlt, ComposeAdventure, FlagMenuClick, nullptr, FlagMenuHover, nullptr},
    {GameModeOmakeMenu, GameModeOmakeMenu, ComposeAdventure, ExtraMenuClick, ExtraMenuRightClick, ExtraMenuHover,
     nullptr},
    {GameModeViewer, GameModeViewer, ComposeAdventure, ViewerClick, ViewerRightClick, nullptr, nullptr},
    {GameModeLinkMenu, GameModeLinkMenu, ComposeAdventure, LinkMenuClick, nullptr, nullptr, nullptr},
    {GameModeLinkMenuAlt, GameModeLinkMenuAlt, ComposeAdventure, LinkMenuClick, LinkMenuRightClick, nullptr,
     nullptr},
    {GameModeTempMovie, GameModeTempMovieAlt, ComposeAdventure, TempMovieClick, nullptr, TempMovieHover, nullptr},
    // Every other mode below 50 is the adventure screen.
    {kLowest, GameModeSettings - 1, ComposeAdventure, nullptr, nullptr, nullptr, nullptr},
    // The system screens.
    {GameModeSettings, GameModeSettings, RenderOptionScreen, OptionScreenClick, OptionScreenRightClick,
     OptionScreenMouseMove, nullptr},
    {GameModeSaveScreen, GameModeLoadScreen, ComposeSaveScreen, SaveScreenClick, SaveScreenRightClick,
     SaveScreenMouseMove, nullptr},
    // The movie alone is presented over the previous frame.
    {GameModeMovieSkippable, GameModeMovieSkippable, nullptr, nullptr, nullptr, nullptr, nullptr},
    {GameModeChart, GameModeChart, ComposeChartScreen, nullptr, nullptr, nullptr, nullptr},
    {GameModeChartMain, GameModeChartSelect, ComposeChartScreen, ChartLeftClick, ChartRightClick,
     ChartScreenMouseMove, nullptr},
    {GameModeChartTransition, GameModeChartTransition, ComposeChartScreen, nullptr, nullptr, nullptr, nullptr},
    {GameModeChartBrowse, GameModeChartBrowse, ComposeChartScreen, ChartBrowseLeftClick, ChartBrowseRightClick,
     ChartBrowseMouseMove, nullptr},
    {GameModeBacklog, GameModeBacklog, ComposeBacklogScreen, BacklogLeftClick, BacklogRightClick, BacklogHover,
     nullptr},
    {GameModeProcessMenu, GameModeProcessMenu, ComposeProcessScreen, ProcessScreenClick, nullptr, ProcessHover,
     nullptr},
    {GameModeProcessMenuAlt, GameModeProcessMenuAlt, ComposeProcessScreen, nullptr, nullptr, nullptr, nullptr},
    {GameModeCustomChoice, GameModeCustomChoice, ComposeCustomChoiceScreen, CustomChoiceClick, nullptr,
     CustomChoiceHover, nullptr},
    {GameModeConfirm, GameModeConfirm, ComposeConfirmBox, ConfirmBoxClick, ConfirmBoxRightClick,
     ConfirmBoxMouseMove, ConfirmBoxKey},
    // 57, 64 to 69 and 71 and above draw like the save and load screen and take no input.
    {GameModeSettings + 1, kHighest, ComposeSaveScreen, nullptr, nullptr, nullptr, nullptr},
};

void InitScreens() { InitConfirmBox(); }
void FreeScreens() { FreeConfirmBox(); }
void AskQuitQuestion() { OpenConfirmBox(ConfirmAction::Quit, 0); }

}  // namespace

const ScreenHandlers* ScreenForMode(int32_t mode) {
  for (const ScreenHandlers& screen : kScreens)
    if (mode >= screen.firstMode && mode <= screen.lastMode) return &screen;
  return nullptr;
}

bool ScreenTakesKey(int32_t mode, int vk) {
  const ScreenHandlers* screen = ScreenForMode(mode);
  return screen && screen->key && screen->key(vk);
}

void RegisterScreenTable() { RegisterScreens({ScreenForMode, InitScreens, FreeScreens, AskQuitQuestion}); }
