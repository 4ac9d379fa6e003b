/*
 * Plays the sample game through its screens as a fixed list of steps, each a cue read from the
 * engine's globals and an action that sends pointer, wheel and key input to the headless backend.
 * The constructor lists the steps in playing order; Tick watches the current one, acts once its
 * cue has held long enough, and moves on. Input is spaced out by at_, a running delay that each
 * gesture lengthens. While a cue is false, a step's meanwhile may push the game on, and a step
 * that waits too long leaves the tour stuck, which ends the run.
 */
#include "fuzz/soak/soak_tour.h"

#include <algorithm>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/save_screens.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/state/chart_records.h"
#include "engine/state/extra_screens.h"
#include "engine/state/menu_records.h"
#include "engine/state/message_log.h"
#include "engine/state/option_parts.h"
#include "engine/state/shell_state.h"
#include "engine/state/window_layout.h"
#include "platform/input.h"

namespace soak {

namespace {

// A step that waits longer than this (a minute and a half of play) waits in vain.
constexpr uint32_t kStepLimitTicks = 3000;
// At about 33 ms a tick this is some 130 ms, so a meanwhile's click, 68 ms with its move, is over
// before the next one is sent.
constexpr uint32_t kMeanwhileEveryTicks = 4;
// Each move of the hand takes this long, more than a frame, so that every hover step sees it.
constexpr uint32_t kHandMs = 34;

// The load menu's buttons after its slots.
constexpr int kLoadMenuButtons = 14;
// The sample's system scripts that its menus lead to.
constexpr int kTitleScript = 1, kStartScript = 2, kLoadMenuScript = 3, kSettingsScript = 4, kExtraScript = 5,
              kQuitScript = 6, kGalleryScript = 50, kSideStoryScript = 51, kViewerScript = 52;
// Its scenes: the side story, the viewer, and those of the log and the chart.
constexpr int kSideStoryScene = 25, kViewerScene = 26, kSettingsWordScene = 20, kLogScene = 22, kChartScene = 23,
              kEndScene = 24;

// Kinds of settings parts, as the screen script makes them.
constexpr int32_t kMusicStep = 0x10002, kReturnPart = 0x40000000;
// Where the confirm box draws its buttons, and a spot of the page that holds no button.
constexpr int kYesX = 295, kNoX = 503, kConfirmY = 318;
constexpr int kPageX = 400, kPageY = 300;
// The first row of text-row choices in the 800 layout.
constexpr int kTextRowX = 400, kTextRowY = 504;
// The full-screen log's fixed arrows and the voice icon of its bottom page.
constexpr int kLogArrowX = 767, kLogUpY = 40, kLogDownY = 547, kLogVoiceX = 722, kLogVoiceY = 462;

struct Point {
  int x, y;
};
Point Middle(int x, int y, int w, int h) { return {x + w / 2, y + h / 2}; }
// Serves the records that name their sides width and height; OptionPart has w and h and needs the
// function below.
template <class Rect>
Point MiddleOf(const Rect& r) {
  return Middle(r.x, r.y, r.width, r.height);
}
Point MiddleOfPart(const OptionPart& p) { return Middle(p.x, p.y, p.w, p.h); }

bool InScene(int script) { return gActiveBank == ScriptBankScenario && gScriptIndex == script; }
bool Still() { return gActiveLayer == 0 && gFadeKind == 0; }
// The text layer's flags are compared for equality, so a layer with a further flag set does not
// count as a page waiting for its click.
bool PageWaits() {
  return gGameMode == GameModeText && gClickWait > 0 && !gScriptReady && gActiveLayer == 0 &&
         gLayers[LayerText].flags == LayerEffectShown;
}

// The first menu button from `first` on that leads to `target` (the load menu's slots come first).
int MenuButtonTo(int target, int first = 0) {
  for (int i = first; i < 28; ++i)
    if (gMenuButtons[size_t(i)].flags != 0 && gMenuButtons[size_t(i)].target == target) return i;
  return -1;
}
// Menu mode alone could be a menu still being filled: both buttons must exist before the tour
// takes it for the title.
bool TitleWaits() {
  return gActiveBank == ScriptBankSystem && gGameMode == GameModeMenu && !gScriptReady && Still() &&
         MenuButtonTo(kStartScript) >= 0 && MenuButtonTo(kSettingsScript) >= 0;
}

// The first extra-menu item that leads to script `target` (a music item's target is its track).
int ProcessTo(int target) {
  for (int i = 0; i < kProcessReactingItems; ++i) {
    const ScreenProcess& p = gScreenProcesses[size_t(i)];
    // Sound items are passed over because their numbers overlap with scripts: track 1 would
    // otherwise be taken for the way back to the title, script 1.
    if (p.kind != ProcessKindNone && !(p.kind & ProcessKindSound) && p.target == target && p.areas[0].used) return i;
  }
  return -1;
}
// The extra menu and the gallery share one game mode. The kind of item zero tells them apart: a
// sound in the extra menu, a replay in the gallery.
bool ExtraMenuUp(int32_t itemZeroKind) {
  return gGameMode == GameModeProcessMenu && Still() && gScreenProcesses[0].kind == itemZeroKind &&
         gScreenProcesses[0].areas[0].used;
}

// The kind is tested as a bit, so a button that carries other bits too is still found; -1 when
// there is none.
int SaveRecordOfKind(int32_t kind) {
  for (int i = 0; i < kSaveScreenButtonCount; ++i)
    if (gSaveScreenButtons[size_t(i)].kind & kind) return i;
  return -1;
}
// The first slot the screen shows.
int FirstSlotRecord() {
  for (int i = kFirstSlotRecord; i <= kLastSlotRecord; ++i) {
    const SaveScreenButton& b = gSaveScreenButtons[size_t(i)];
    // The whole slot must lie within the 600 rows: one at y 560 and 50 high ends at 610 and is
    // passed over, since a click at its middle belongs to a slot not fully shown.
    if (b.w > 0 && b.y >= 0 && b.y + b.h < 600) return i;
  }
  return -1;
}

}  // namespace

// Steps run in the order they are added, and several share a cue, so their place in the list
// decides which visit to a screen they mean.
void SampleTour::Add(std::string name, std::function<bool()> cue, std::function<void()> action,
                     std::function<void()> meanwhile, uint32_t settleTicks) {
  steps_.push_back({std::move(name), std::move(cue), std::move(action), std::move(meanwhile), settleTicks});
}

// The closure takes the backend's address and copies of the coordinates, so it needs neither this
// call's variables nor the tour when it runs.
void SampleTour::Move(int x, int y) {
  platform::HeadlessBackend* h = &h_;
  h_.After(at_, [h, x, y] { h->SetCursor(x, y); });
  at_ += kHandMs;
}

// The engine clicks where its last poll saw the pointer, so the pointer gets there first.
void SampleTour::Click(int x, int y, bool right) {
  // From a delay of 0 the pointer moves at 0, the click follows at 34 ms, and the next gesture
  // starts at 68 ms.
  Move(x, y);
  platform::HeadlessBackend* h = &h_;
  h_.After(at_, [h, x, y, right] { h->PostClick(x, y, right); });
  at_ += kHandMs;
}

// A press at the path's first point, the pointer along the rest with the button held, a release.
void SampleTour::Drag(const std::vector<std::pair<int, int>>& path) {
  // A caller that found no parts to drag over passes an empty path, and then not even the button
  // is pressed.
  if (path.empty()) return;
  Move(path.front().first, path.front().second);
  platform::HeadlessBackend* h = &h_;
  const auto [x, y] = path.front();
  // The button is set down as a key besides the click, so that it reads as held while the pointer
  // moves on.
  h_.After(at_, [h, x = x, y = y] {
    h->SetKey(platform::kVkLButton, true);
    h->PostClick(x, y);
  });
  at_ += kHandMs;
  // The first point was reached before the press, so the path goes on from the second; a path of
  // one point is a press and a release in place.
  for (size_t i = 1; i < path.size(); ++i) Move(path[i].first, path[i].second);
  h_.After(at_, [h] { h->SetKey(platform::kVkLButton, false); });
  at_ += kHandMs;
}

void SampleTour::Wheel(int delta) {
  platform::HeadlessBackend* h = &h_;
  h_.After(at_, [h, delta] { h->PostWheel(delta); });
  at_ += kHandMs;
}

// Sets one edge only: a key put down here stays down over the following steps until one of them
// lets it go.
void SampleTour::Key(int vk, bool down) {
  platform::HeadlessBackend* h = &h_;
  h_.After(at_, [h, vk, down] { h->SetKey(vk, down); });
  at_ += kHandMs;
}

// Meant for one call a frame tick, as its counters are in ticks. Once the tour is finished or
// stuck it does nothing more.
void SampleTour::Tick() {
  if (finished() || stuck_) return;
  Step& step = steps_[next_];
  // Counts from the moment the step became current, settling included. On tick 3001 the tour gives
  // up with next_ still at the step that failed.
  if (++waited_ > kStepLimitTicks) {
    stuck_ = true;
    return;
  }
  if (!step.cue()) {
    // One tick with a false cue starts the settling over, so a state that only flickers by is not
    // acted on.
    held_ = 0;
    // Counted only for steps that have a meanwhile, so the first push comes on the fourth tick of
    // waiting and not at once.
    if (step.meanwhile && ++sinceMeanwhile_ >= kMeanwhileEveryTicks) {
      sinceMeanwhile_ = 0;
      Begin();
      step.meanwhile();
    }
    return;
  }
  // On the first tick the cue holds, the count of composed frames is noted, to measure later how
  // many were drawn since.
  if (held_++ == 0) composedWhenHeld_ = FramesComposed();
  // held_ already includes this tick: a step with settleTicks of 1 passes here on the very tick
  // its cue comes true.
  if (held_ < step.settleTicks) return;
  // A step that acts at once acts on a state the fast-forward passes in a tick; the others wait for
  // the screen to be drawn, while there is drawing.
  if (step.settleTicks >= kSettleTicks && gRenderEnabled && FramesComposed() < composedWhenHeld_ + kSettleFrames)
    return;
  Begin();
  step.action();
  // The action's input may still be playing out when the next cue is first asked, so a cue has to
  // describe the state that input leads to, not the one it starts from.
  ++next_;
  waited_ = held_ = sinceMeanwhile_ = 0;
}

// `last` is included. Empty records are skipped, so the range may be wider than the buttons the
// menu has.
void SampleTour::HoverMenuButtons(int last) {
  for (int i = 0; i <= last; ++i)
    if (gMenuButtons[size_t(i)].flags != 0) {
      const Point p = MiddleOf(gMenuButtons[size_t(i)]);
      Move(p.x, p.y);
    }
}

// Without such a button nothing is clicked; the screen then stays as it is, the next cue does not
// come, and the tour ends as stuck at that step.
void SampleTour::ClickMenuButton(int target, int first) {
  const int i = MenuButtonTo(target, first);
  if (i < 0) return;
  const Point p = MiddleOf(gMenuButtons[size_t(i)]);
  Click(p.x, p.y);
}

void SampleTour::HoverExtraMenu() {
  for (const ScreenProcess& item : gScreenProcesses)
    if (item.kind != ProcessKindNone && item.areas[0].used) {
      const Point p = MiddleOf(item.areas[0]);
      Move(p.x, p.y);
    }
}

void SampleTour::ClickExtraMenuItem(int target) {
  const int i = ProcessTo(target);
  if (i < 0) return;
  const Point p = MiddleOf(gScreenProcesses[size_t(i)].areas[0]);
  Click(p.x, p.y);
}

void SampleTour::HoverSettings() {
  for (int i = 0; i <= kOptionDefault; ++i)
    if (gOptionParts[size_t(i)].flags != 0) {
      const Point p = MiddleOfPart(gOptionParts[size_t(i)]);
      Move(p.x, p.y);
    }
  // The colour sliders are hovered by a loop of their own, after the parts numbered up to
  // kOptionDefault.
  for (int k = kOptionColourSliders; k < kOptionColourSliders + 4; ++k)
    if (gOptionParts[size_t(k)].flags != 0) {
      const Point p = MiddleOfPart(gOptionParts[size_t(k)]);
      Move(p.x, p.y);
    }
}

// The window's records cover the rows below their y.
void SampleTour::ClickLayoutRecord(int record) {
  const Point p = MiddleOf(gWindowLayout[size_t(record)]);
  // One row further down for that reason: a record at y 10 and one row high has its middle
  // computed as 10, but covers row 11.
  Click(p.x, p.y + 1);
}

// Does nothing unless a page waits, so it can be repeated as a meanwhile without clicking into
// choices or menus.
void SampleTour::ClickPageWhenItWaits() {
  if (PageWaits()) Click(kPageX, kPageY);
}

// Only fills the list; input starts with Tick. The steps capture `this`, so the tour must stay
// where it was built: a moved or copied one would hold steps that act on the old object.
SampleTour::SampleTour(platform::HeadlessBackend& h) : h_(h) {
  // Used both for the settings reached from the title and for those opened over a page; the return
  // part shows that the screen script has made its parts.
  const auto settingsUp = [] {
    return gGameMode == GameModeSettings && std::any_of(gOptionParts.begin(), gOptionParts.begin() + 240,
                                                         [](const OptionPart& p) { return p.flags & kReturnPart; });
  };
  const auto clickPages = [this] { ClickPageWhenItWaits(); };

  Add("the title menu: every button, then the settings", TitleWaits, [this] {
    HoverMenuButtons(23);
    ClickMenuButton(kSettingsScript);
  });
  Add("the settings screen: every part, a colour slider and the music steps dragged, then its return", settingsUp,
      [this] {
        HoverSettings();
        const OptionPart& red = gOptionParts[kOptionColourSliders];
        if (red.flags != 0) {
          std::vector<std::pair<int, int>> path;
          // Eleven points, from 2 to 202 pixels right of the slider's left edge. With the
          // approach, press and release the drag takes 13 times 34 ms, 442 in all.
          for (int dx = 2; dx <= 202; dx += 20) path.push_back({red.x + dx, red.y + red.h / 2});
          Drag(path);
        }
        std::vector<std::pair<int, int>> steps;
        for (const OptionPart& p : gOptionParts)
          if (p.flags == kMusicStep) steps.push_back({p.x + p.w / 2, p.y + p.h / 2});
        Drag(steps);
        // The return comes last because it leaves the screen the earlier gestures need. It must
        // also have bit 1 set, and the loop stops at the first match so that only one click is
        // sent.
        for (const OptionPart& p : gOptionParts)
          if ((p.flags & kReturnPart) && (p.flags & 1)) {
            const Point at = MiddleOfPart(p);
            Click(at.x, at.y);
            break;
          }
      });
  Add("the title: the load menu", TitleWaits, [this] { ClickMenuButton(kLoadMenuScript); });
  Add("the load menu: its rows, then back", [] { return gGameMode == GameModeLoadMenu && !gScriptReady && Still(); },
      [this] {
        HoverMenuButtons(19);
        // The search starts behind the slots, so a slot whose target is also 1 cannot be taken for
        // the way back.
        ClickMenuButton(kTitleScript, kLoadMenuButtons);
      });
  Add("the title: the extra menu", TitleWaits, [this] { ClickMenuButton(kExtraScript); });
  Add("the extra menu: its items, a track, then the side story", [] { return ExtraMenuUp(ProcessKindSound); }, [this] {
    HoverExtraMenu();
    if (gScreenProcesses[0].kind == ProcessKindSound) {
      const Point p = MiddleOf(gScreenProcesses[0].areas[0]);
      Click(p.x, p.y);
    }
    ClickExtraMenuItem(kSideStoryScript);
  });
  Add("the side story's custom choice: its windows, then the first",
      [] { return gGameMode == GameModeCustomChoice && Still(); },
      [this] {
        // Choices are numbered from 1, so the first window, clicked below, is entry 1 and not 0.
        for (int c = 1; c <= kCustomChoices; ++c)
          if (gChoiceAreas[size_t(c)][0].used) {
            const Point p = MiddleOf(gChoiceAreas[size_t(c)][0]);
            Move(p.x, p.y);
          }
        const Point p = MiddleOf(gChoiceAreas[1][0]);
        Click(p.x, p.y);
      },
      [this] {
        // The scene is checked as well, so pages are clicked only inside the side story on the way
        // to its choice.
        if (InScene(kSideStoryScene)) ClickPageWhenItWaits();
      });
  // The side story goes on after its choice; clickPages reads the rest of it until the extra menu
  // is back.
  Add("back in the extra menu: the gallery", [] { return ExtraMenuUp(ProcessKindSound); },
      [this] { ClickExtraMenuItem(kGalleryScript); }, clickPages);
  Add("the gallery: its pictures, then the one seen", [] { return ExtraMenuUp(ProcessKindReplay); }, [this] {
    HoverExtraMenu();
    ClickExtraMenuItem(kViewerScript);
  });
  Add("the viewer: the wheel pages on",
      [] { return InScene(kViewerScene) && gGameMode == GameModeViewer && gClickWait > 0 && gActiveLayer == 0; },
      [this] { Wheel(-120); });
  Add("back in the gallery, then to the extra menu", [] { return ExtraMenuUp(ProcessKindReplay); },
      [this] { ClickExtraMenuItem(kExtraScript); },
      [this] {
        // The wheel turn of the step before moves on by one; whatever the viewer still waits for
        // is clicked away here until the gallery returns.
        if (gGameMode == GameModeViewer && gClickWait > 0 && gActiveLayer == 0) Click(kPageX, kPageY);
      });
  Add("the extra menu: back to the title", [] { return ExtraMenuUp(ProcessKindSound); },
      [this] { ClickExtraMenuItem(kTitleScript); });
  Add("the title: quit", TitleWaits, [this] { ClickMenuButton(kQuitScript); });
  Add("the quit question: both answers hovered, then no", [] { return gGameMode == GameModeConfirm && Still(); },
      [this] {
        Move(kYesX, kConfirmY);
        Move(kNoX, kConfirmY);
        // The answer is no because the next step needs the title again.
        Click(kNoX, kConfirmY);
      });
  Add("the title: start", TitleWaits, [this] { ClickMenuButton(kStartScript); });
  Add("the first page: SAVE", [] { return InScene(0) && PageWaits(); }, [this] { ClickLayoutRecord(2); });
  Add("the save screen: its slots, then the first", [] { return gGameMode == GameModeSaveScreen && Still(); },
      [this] {
        for (int i = kFirstSlotRecord; i <= kLastSlotRecord; ++i) {
          const SaveScreenButton& b = gSaveScreenButtons[size_t(i)];
          if (b.w > 0) Move(b.x + b.w / 2, b.y + b.h / 2);
        }
        const int slot = FirstSlotRecord();
        if (slot < 0) return;
        const SaveScreenButton& b = gSaveScreenButtons[size_t(slot)];
        Click(b.x + b.w / 2, b.y + b.h / 2);
      });
  Add("the save question: yes", [] { return gGameMode == GameModeConfirm && Still(); },
      [this] { Click(kYesX, kConfirmY); });
  // The mode is the same as before the question, so the cue also asks that no confirm action is
  // pending.
  Add("saved: to the load screen", [] { return gGameMode == GameModeSaveScreen && gConfirmAction == 0 && Still(); },
      [this] {
        const int to = SaveRecordOfKind(SaveKindToLoad);
        if (to < 0) return;
        const SaveScreenButton& b = gSaveScreenButtons[size_t(to)];
        Click(b.x + b.w / 2, b.y + b.h / 2);
      });
  Add("the load screen: the slot saved, then closed", [] { return gGameMode == GameModeLoadScreen && Still(); },
      [this] {
        const int slot = FirstSlotRecord();
        if (slot >= 0) {
          const SaveScreenButton& b = gSaveScreenButtons[size_t(slot)];
          Move(b.x + b.w / 2, b.y + b.h / 2);
        }
        // The slot is only hovered. The right click closes the screen without loading, which keeps
        // the game on the page of scene 0 that the next step waits for.
        Click(kPageX, kPageY, true);
      });
  Add("the page again: OPTION", [] { return InScene(0) && PageWaits(); }, [this] { ClickLayoutRecord(6); });
  Add("the settings over the page, left with a right click", settingsUp, [this] { Click(kPageX, kPageY, true); });
  Add("the page again: Ctrl held", [] { return InScene(0) && PageWaits(); },
      [this] { Key(platform::kVkControl, true); });
  // The fast-forward stops at each choice and the movies; the first item is taken, a click ends a movie.
  // It skips a page a tick, and passes over the command that makes the full-screen log: Ctrl is let go
  // at once in the scene before the log's, whose pages are then clicked.
  Add("the story skipped to the scene before the log's", [] { return InScene(kSettingsWordScene); },
      [this] { h_.SetKey(platform::kVkControl, false); },
      [this] {
        const int32_t mode = gGameMode;
        if (IsChoiceMode(mode) && gActiveLayer == 0) {
          // Choices come either as boxes, where the first box is clicked, or as text rows when the
          // choice layer is off, where a fixed spot on the first row serves.
          const ScreenObject& box = gScreenObjects[0];
          const Point p = gLayers[LayerChoice].flags != 0 ? MiddleOf(box) : Point{kTextRowX, kTextRowY};
          Click(p.x, p.y);
        } else if (mode == GameModeMovie || mode == GameModeMovieSkippable || mode == GameModeClickWait) {
          Click(kPageX, kPageY);
        }
      },
      1);
  // The third log entry must hold text before the wheel is turned; until then clickPages adds to
  // the log page by page.
  Add("two pages in the log: the wheel",
      [] { return InScene(kLogScene) && PageWaits() && gBacklogScreenReady && gBacklog[2].text[0] != 0; },
      [this] { Wheel(120); }, clickPages);
  Add("the full-screen log: its arrows and a voice, closed with a right click",
      [] { return gGameMode == GameModeBacklog && Still(); },
      [this] {
        Move(kLogArrowX, kLogUpY);
        Move(kLogArrowX, kLogDownY);
        Move(kLogVoiceX, kLogVoiceY);
        Click(kLogArrowX, kLogUpY);
        Click(kLogArrowX, kLogDownY);
        Click(kLogVoiceX, kLogVoiceY);
        // The right click goes after the arrows and the voice, since it closes the log they belong
        // to.
        Click(kPageX, kPageY, true);
        // The log's scene has nothing more to see: Ctrl to its chart.
        Key(platform::kVkControl, true);
      });
  Add("the chart: its boxes, then the first", [] { return gGameMode == GameModeChartSelect && Still(); },
      [this] {
        // Set directly and not queued, so the fast-forward is off before the first move over the
        // boxes.
        h_.SetKey(platform::kVkControl, false);
        for (int i = 0; i < kChartShownBoxes; ++i)
          if (gChartObjects[size_t(i)].visible) {
            const Point p = MiddleOf(gChartObjects[size_t(i)]);
            Move(p.x, p.y);
          }
        const Point p = MiddleOf(gChartObjects[0]);
        Click(p.x, p.y);
      },
      clickPages);
  // Three charts follow each other, each with a game mode of its own, so their cues cannot be
  // mistaken for one another.
  Add("the next scene's page: its CHART button",
      [] { return InScene(kChartScene) && PageWaits() && gLayers[LayerChartButton].flags != 0; },
      [this] { ClickLayoutRecord(13); });
  Add("the chart over the game: its exit", [] { return gGameMode == GameModeChartBrowse && Still(); },
      [this] {
        const Point p = MiddleOf(gChartParts[ChartPartExit]);
        Move(p.x, p.y);
        Click(p.x, p.y);
        // Queued behind the exit click, so Ctrl goes down only after the chart was told to close;
        // it then skips the pages up to the next chart.
        Key(platform::kVkControl, true);
      });
  Add("the chart of its own: its buttons hovered, then the first box",
      [] { return gGameMode == GameModeChartMain && Still(); },
      [this] {
        h_.SetKey(platform::kVkControl, false);
        // Buttons the chart does not define are left out of the hovering.
        for (ChartPartId part : {ChartPartSave, ChartPartLoad, ChartPartExit})
          if (gChartParts[part].defined) {
            const Point p = MiddleOf(gChartParts[part]);
            Move(p.x, p.y);
          }
        const Point p = MiddleOf(gChartObjects[0]);
        Click(p.x, p.y);
      },
      clickPages);
  // The last step: once it has acted the tour is finished and random play takes over. Ctrl was let
  // go in the step before, so the tour leaves no key held.
  Add("the story's last page", [] { return InScene(kEndScene) && PageWaits(); },
      [this] { Click(kPageX, kPageY); });
}

}  // namespace soak
