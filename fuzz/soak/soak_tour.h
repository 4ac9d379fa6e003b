// A walk through every screen of the sample game, as a player makes it, for the soak run to take
// before its random play (--tour): the title and its menus, the settings screen (every part hovered,
// a colour slider and the music steps dragged), the load menu, the extra menu with its side story,
// custom choice, gallery and viewer, the quit question, then the story with Ctrl held, its save and
// load screens and the settings over a page, the full-screen log and the scene chart in its three
// modes, to the story's last page. Random clicks reach the later screens only now and then; the thread
// sanitizer's run must see each of them composed while the main thread changes it.
//
// Each step waits for a state of the engine and then acts, with input on the virtual clock. Positions
// come from the records the screens build wherever there are any, so the walk follows the sample's
// layout as it changes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace soak {

class SampleTour {
 public:
  explicit SampleTour(platform::HeadlessBackend& h);

  // Called at every frame tick while the tour goes on: checks the step that waits and acts.
  void Tick();
  bool finished() const { return next_ == steps_.size(); }
  // True once a step waited longer than a step may.
  bool stuck() const { return stuck_; }
  // The step that waits (or waited in vain).
  std::string waitingStep() const { return finished() ? std::string() : steps_[next_].name; }

 private:
  struct Step {
    std::string name;
    std::function<bool()> cue;
    std::function<void()> action;
    std::function<void()> meanwhile;  // each tick the cue does not hold, at most every few ticks
    uint32_t settleTicks;
  };
  void Add(std::string name, std::function<bool()> cue, std::function<void()> action,
           std::function<void()> meanwhile = {}, uint32_t settleTicks = kSettleTicks);

  // A cue holds this many ticks before its step acts: the screen has come to rest.
  static constexpr uint32_t kSettleTicks = 4;
  // ... and this many frames are composed while it holds: with the render thread on its own thread
  // the main thread can run a dozen ticks a frame under a sanitizer, and a screen the walk only
  // passes through was left before the render thread drew it. The second frame is one whose
  // composing began after the cue held.
  static constexpr uint64_t kSettleFrames = 2;

  // Input from now on, one after another: each call starts where the previous one ended.
  void Begin() { at_ = 0; }
  void Move(int x, int y);
  void Click(int x, int y, bool right = false);
  void Drag(const std::vector<std::pair<int, int>>& path);
  void Wheel(int delta);
  void Key(int vk, bool down);

  // The same on what the screens' records say is there.
  void HoverMenuButtons(int last);
  void ClickMenuButton(int target, int first = 0);
  void HoverExtraMenu();
  void ClickExtraMenuItem(int target);
  void HoverSettings();
  void ClickLayoutRecord(int record);
  void ClickPageWhenItWaits();

  platform::HeadlessBackend& h_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  uint32_t waited_ = 0, held_ = 0, sinceMeanwhile_ = 0;
  uint64_t composedWhenHeld_ = 0;
  uint32_t at_ = 0;
  bool stuck_ = false;
};

}  // namespace soak
