// Plays the sample game headless: the engine's own RunEngine on the virtual clock, in a fresh copy of
// build/sample/game, driven by a script of steps. A step waits for its cue (a state of the engine:
// a page waiting for its click, a script reached), lets `settleMs` of virtual time pass, then runs
// its action: checkpoints (state, sound, the composed frame against a golden) and input (clicks,
// keys, the wheel), each input at a set time after the cue. The run ends when every step has run,
// or fails at its time limit naming the step that waited in vain.
//
// RunEngine puts every module back as before a run, so one process may play several runs one after
// the other. Set PIM_E2E_FRAME_LOG=FILE to write the digest of every presented frame to FILE (the
// determinism check runs the play twice, in two processes, and compares the logs).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace e2e {

// The sample's title menu stands and waits for a button: system script 1 in menu mode, its title
// faded in, its buttons defined.
bool TitleMenuWaits();
// The middle of title button `button` in game coordinates.
int TitleButtonX(int button);
int TitleButtonY(int button);
// The name plates of the parts sheet's cells that the story's scenes name: Mina's and Sora's.
inline constexpr int kMinaPlate = 37, kSoraPlate = 29;

// The click-wait icon at the message window's corner animates every 100 ms, and the window's plate
// blends over the frame before, so the icon leaves its history a few steps deep in the pixels around it.
inline bool InClickWaitIcon(int x, int y) { return x >= 706 && x < 738 && y >= 540 && y < 572; }

class SamplePlay {
 public:
  explicit SamplePlay(const std::string& name);
  ~SamplePlay();
  SamplePlay(const SamplePlay&) = delete;
  SamplePlay& operator=(const SamplePlay&) = delete;

  // False (and the reason) when the run cannot start: the game folder is missing.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  platform::HeadlessBackend& backend() { return *h_; }
  const std::filesystem::path& game() const { return game_; }

  // Starts the run in scenario script `script` of data03.odn instead of at the title: the copy's
  // system bank is replaced by one whose start script and title script load that scene. A scene of
  // its own keeps a feature's test apart from the main scene and its goldens. False when the bank
  // cannot be written.
  bool StartInScene(int script);
  // Packs the game's copy of one of the sample's script banks ("system" into data02.odn, "scenario"
  // into data03.odn) again with the first `from` of its source replaced by `to`: a path through the
  // story shortened, or a line left out. False when `from` is not there or the bank does not compile.
  bool ReplaceInBank(const std::string& bank, const std::string& from, const std::string& to);

  void Step(std::string name, std::function<bool()> cue, uint32_t settleMs, std::function<void()> action);

  // Runs the engine until the last step has run (the engine is then asked to quit) or `limitMs` of
  // virtual time have passed. Returns the engine's exit code.
  int Run(uint32_t limitMs);
  bool finished() const { return next_ == steps_.size(); }
  // The step that was waiting when the run ended, for failure messages.
  std::string waitingStep() const;

  // Input, scheduled `delayMs` after now. The pointer moves first and the button goes down one
  // frame later, since the engine clicks where its last poll saw the pointer.
  void Click(int x, int y, uint32_t delayMs = 0, bool right = false);
  // The pointer moves to (x, y) without a click, as a player's hand does over a menu.
  void MovePointer(int x, int y, uint32_t delayMs = 0);
  // A click on the middle of button `button` of the title menu (0 start, 1 load, 2 settings, 3 extra,
  // 4 quit), where the sample's screen script puts it.
  void ClickTitleButton(int button, uint32_t delayMs = 0);
  void HoldKey(int vk, uint32_t forMs, uint32_t delayMs = 0);
  // A press of the left button at (x, y) held `forMs`: its click and the button's state, as a
  // player's press has both.
  void Press(int x, int y, uint32_t forMs, uint32_t delayMs = 0);
  void Wheel(int delta, uint32_t delayMs = 0);

  // Keeps the digest of every presented frame, in order, for frameDigests().
  void RecordFrames();
  const std::vector<uint64_t>& frameDigests() const { return frameLog_; }

  // The frame last presented.
  platform::KeptFrame LastFrame() const;
  // Virtual milliseconds since the run started.
  uint32_t Elapsed() const;

 private:
  struct PlayStep {
    std::string name;
    std::function<bool()> cue;
    uint32_t settleMs;
    std::function<void()> action;
  };
  void OnIdle();
  void LogFrame();

  std::string error_;
  std::filesystem::path root_, game_;
  platform::HeadlessBackend* h_ = nullptr;
  std::vector<PlayStep> steps_;
  size_t next_ = 0;
  bool cued_ = false;
  uint32_t cueTime_ = 0, start_ = 0, limit_ = 0;
  std::string frameLogPath_;
  bool recordFrames_ = false;
  std::vector<uint64_t> frameLog_;
  size_t loggedPresents_ = 0;
};

}  // namespace e2e
