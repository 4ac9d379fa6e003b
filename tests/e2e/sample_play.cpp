/*
 * Copies the sample game into a temporary folder, points the headless platform at it and runs the
 * engine there while a queue of steps feeds it input and checks. Script banks are changed and
 * steps queued before Run, which installs an idle hook; from then on OnIdle waits for the current
 * step's cue, lets its settle time pass and runs its action. The input helpers schedule callbacks
 * on the headless backend rather than act at once. The destructor writes the requested frame log
 * and deletes the copy.
 */
#include "tests/e2e/sample_play.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/app/shell.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/media/sound_archive.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/menu_records.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless_audio.h"
#include "platform/input.h"
#include "tests/e2e/golden_frames.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/script_bank_writer.h"

namespace fs = std::filesystem;

namespace e2e {

// Both error returns come before the backend is installed and leave h_ null, so backend() and Run
// may be used only once ready() holds.
SamplePlay::SamplePlay(const std::string& name) {
  const fs::path source = PIM_SAMPLE_GAME_DIR;
  std::error_code ec;
  if (!fs::is_regular_file(source / "System.ini", ec)) {
    error_ = "no sample game at " + source.string() + " (build the target sample_game)";
    return;
  }
  // The process id and the run's name keep the folders of parallel processes, and of several runs
  // in one process, apart.
  root_ = fs::temp_directory_path() / ("pim-e2e-" + std::to_string(::getpid()) + "-" + name);
  game_ = root_ / "game";
  fs::remove_all(root_, ec);
  fs::create_directories(root_, ec);
  fs::copy(source, game_, fs::copy_options::recursive, ec);
  if (ec) {
    error_ = "cannot copy the sample game to " + game_.string() + ": " + ec.message();
    return;
  }
  h_ = &platform::InstallHeadless();
  gCheckReusedFrames = true;
  h_->SetExecutableFolder(game_);
  h_->SetKeepFrames(2);
  // The tests listen to the mix of the virtual clock: what the decoders write is there before it is mixed.
  platform::SetHeadlessAudioBeforeMix(WaitForDecodeWorkers);
  platform::SetGameFolder(game_);
  if (const char* log = std::getenv("PIM_E2E_FRAME_LOG")) {
    frameLogPath_ = log;
    recordFrames_ = true;
    // Each logged frame copies what is kept: only the last one, so that logging a whole story stays quick.
    h_->SetKeepFrames(1);
  }
}

SamplePlay::~SamplePlay() {
  if (!frameLogPath_.empty()) {
    if (std::FILE* f = std::fopen(frameLogPath_.c_str(), "w")) {
      for (size_t i = 0; i < frameLog_.size(); ++i)
        std::fprintf(f, "%zu %016llx\n", i, static_cast<unsigned long long>(frameLog_[i]));
      std::fclose(f);
    }
  }
  std::error_code ec;
  // root_ is still empty when the sample game was not found, and then there is nothing to delete.
  if (!root_.empty()) fs::remove_all(root_, ec);
}

bool TitleMenuWaits() {
  return gActiveBank == ScriptBankSystem && gScriptIndex == 1 && gGameMode == GameModeMenu && !gScriptReady &&
         gActiveLayer == 0 && gMenuButtons[0].flags != 0 && gMenuButtons[4].flags != 0;
}

// The buttons of data06.odn entry 10: 152 x 28 at (60, 300 + 40 k).
int TitleButtonX(int) { return 60 + 152 / 2; }
// Button 4, for example, has its middle at y = 300 + 160 + 14 = 474.
int TitleButtonY(int button) { return 300 + 40 * button + 28 / 2; }

bool SamplePlay::StartInScene(int script) {
  const std::string load = "%LoadAdvScript(" + std::to_string(script) + ");\n";
  const auto bank = odnkit::CompileScriptBank("@script 0\n" + load + "@script 1\n" + load);
  return bank && odnkit::WriteFileBytes(game_ / "data02.odn", *bank);
}

// The text is read from the sample's sources, not from the game's copy, so a second call for the
// same bank starts afresh and drops the first replacement. For "system" it also overwrites what
// StartInScene wrote.
bool SamplePlay::ReplaceInBank(const std::string& bank, const std::string& from, const std::string& to) {
  std::ifstream in(std::string(PIM_SAMPLE_SOURCE_DIR) + "/scripts/" + bank + ".txt");
  std::stringstream all;
  all << in.rdbuf();
  std::string source = all.str();
  const size_t at = source.find(from);
  if (at == std::string::npos) return false;
  source.replace(at, from.size(), to);
  const auto packed = odnkit::CompileScriptBank(source);
  return packed && odnkit::WriteFileBytes(game_ / (bank == "system" ? "data02.odn" : "data03.odn"), *packed);
}

void SamplePlay::Step(std::string name, std::function<bool()> cue, uint32_t settleMs, std::function<void()> action) {
  steps_.push_back({std::move(name), std::move(cue), settleMs, std::move(action)});
}

// The hook holds this object's address, so it is taken out again before returning.
int SamplePlay::Run(uint32_t limitMs) {
  start_ = platform::TimeMs();
  limit_ = limitMs;
  h_->SetIdleHook([this] { OnIdle(); });
  const int code = RunEngine();
  h_->SetIdleHook(nullptr);
  return code;
}

std::string SamplePlay::waitingStep() const {
  if (finished()) return "(none: every step ran)";
  return "\"" + steps_[next_].name + "\"" + (cued_ ? " (its cue held; it was settling)" : " (its cue never held)");
}

// Unsigned subtraction keeps the difference right even if the clock wraps past 32 bits between the
// two readings.
uint32_t SamplePlay::Elapsed() const { return platform::TimeMs() - start_; }

void SamplePlay::OnIdle() {
  if (recordFrames_) LogFrame();
  if (Elapsed() > limit_) {
    gQuitRequested = 1;
    return;
  }
  if (next_ == steps_.size()) {
    gQuitRequested = 1;
    return;
  }
  PlayStep& step = steps_[next_];
  // A cue is latched: once it has held it is not asked again while the step settles. With settleMs
  // 300 and a cue seen at 1000 ms, the action runs on the first poll at 1300 ms or later.
  if (!cued_) {
    if (!step.cue()) return;
    cued_ = true;
    cueTime_ = platform::TimeMs();
  }
  if (platform::TimeMs() - cueTime_ < step.settleMs) return;
  // One step a poll, so that the input a step schedules reaches the engine before the next cue is read.
  cued_ = false;
  ++next_;
  step.action();
}

void SamplePlay::RecordFrames() {
  recordFrames_ = true;
  // Each digest copies the frames kept; the last one is all it reads.
  h_->SetKeepFrames(1);
}

void SamplePlay::LogFrame() {
  // Polls without a new present add nothing, so a still screen leaves no repeated digests.
  if (h_->presentCount() == loggedPresents_) return;
  loggedPresents_ = h_->presentCount();
  const std::vector<platform::KeptFrame> frames = h_->frames();
  if (!frames.empty()) frameLog_.push_back(FrameDigest(frames.back()));
}

void SamplePlay::Click(int x, int y, uint32_t delayMs, bool right) {
  // The callbacks capture the backend pointer by value, not this object or the local variable,
  // which is gone by the time they run.
  platform::HeadlessBackend* h = h_;
  h->After(delayMs, [h, x, y] { h->SetCursor(x, y); });
  h->After(delayMs + 40, [h, x, y, right] { h->PostClick(x, y, right); });
}

void SamplePlay::MovePointer(int x, int y, uint32_t delayMs) {
  platform::HeadlessBackend* h = h_;
  h->After(delayMs, [h, x, y] { h->SetCursor(x, y); });
}

void SamplePlay::ClickTitleButton(int button, uint32_t delayMs) {
  Click(TitleButtonX(button), TitleButtonY(button), delayMs);
}

void SamplePlay::HoldKey(int vk, uint32_t forMs, uint32_t delayMs) {
  platform::HeadlessBackend* h = h_;
  h->After(delayMs, [h, vk] { h->SetKey(vk, true); });
  h->After(delayMs + forMs, [h, vk] { h->SetKey(vk, false); });
}

// With no delay and forMs 500, the pointer moves at 0 ms, the button goes down at 40 and comes up
// at 540.
void SamplePlay::Press(int x, int y, uint32_t forMs, uint32_t delayMs) {
  platform::HeadlessBackend* h = h_;
  h->After(delayMs, [h, x, y] { h->SetCursor(x, y); });
  h->After(delayMs + 40, [h, x, y] {
    h->SetKey(platform::kVkLButton, true);
    h->PostClick(x, y);
  });
  h->After(delayMs + 40 + forMs, [h] { h->SetKey(platform::kVkLButton, false); });
}

void SamplePlay::Wheel(int delta, uint32_t delayMs) {
  platform::HeadlessBackend* h = h_;
  h->After(delayMs, [h, delta] { h->PostWheel(delta); });
}

// Before the first present this is a default-constructed frame, so check it before indexing its
// pixels.
platform::KeptFrame SamplePlay::LastFrame() const {
  const std::vector<platform::KeptFrame> frames = h_->frames();
  return frames.empty() ? platform::KeptFrame{} : frames.back();
}

}  // namespace e2e
