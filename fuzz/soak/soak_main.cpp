// The soak run: the engine plays a game headless for many frame ticks with random clicks, keys,
// wheel turns and cursor moves from a seeded generator, so a run is repeatable. It fails on a crash
// (the sanitizer builds catch memory errors too), on a hang (no tick for a minute of real time), and
// on memory that keeps growing over the later half of the run (soak_growth.h).
//
//   pim_soak [--game DIR] [--ticks N] [--seed S] [--max-growth-mb-per-min M] [--render-thread] [--tour]
//            [--plant-leak-mb-per-min L]
//   pim_soak --make-game DIR      writes the small game and ends
//
// --tour walks through every screen of the sample game first (soak_tour.h), within the ticks given;
// the random play takes the rest.
//
// --plant-leak-mb-per-min makes the run itself hold L MB more each minute of play, to show that the
// verdict sees a leak of that rate.
//
// The game folder is copied to a temporary folder first, since the engine writes its settings and
// saves there; without --game a small game made with odnkit is played.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/shell.h"
#include "engine/core/frame_buffers.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/shell_state.h"
#include "fuzz/soak/soak_game.h"
#include "fuzz/soak/soak_growth.h"
#include "fuzz/soak/soak_tour.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace fs = std::filesystem;

namespace {

// The sanitizers' runtimes keep memory of their own that grows as the run goes on (the address
// sanitizer holds freed blocks back in its quarantine, the thread sanitizer keeps its shadow and its
// history), so memory is judged only in builds without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Options {
  fs::path game;
  fs::path makeGame;
  uint64_t ticks = 100'000;
  uint32_t seed = 1;
  // MB a minute: the sample game's runs stay near 0, a leak of one is four times this.
  double maxGrowthMbPerMin = 0.25;
  double plantLeakMbPerMin = 0;
  bool renderThread = false;
  bool tour = false;
};

constexpr uint32_t kCheckpointTicks = 250;
constexpr auto kHangLimit = std::chrono::seconds(60);
// A player who finds the window minimised (the settings screen's help does that from full screen)
// brings it back after a moment, as from the task bar.
constexpr uint32_t kRestoreAfterMs = 2000;
constexpr int kWidth = 800, kHeight = 600;

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--render-thread" || arg == "--tour") {
      (arg == "--tour" ? options.tour : options.renderThread) = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--game")
      options.game = value;
    else if (arg == "--make-game")
      options.makeGame = value;
    else if (arg == "--ticks")
      options.ticks = std::strtoull(value, nullptr, 10);
    else if (arg == "--seed")
      options.seed = uint32_t(std::strtoul(value, nullptr, 10));
    else if (arg == "--max-growth-mb-per-min")
      options.maxGrowthMbPerMin = std::strtod(value, nullptr);
    else if (arg == "--plant-leak-mb-per-min")
      options.plantLeakMbPerMin = std::strtod(value, nullptr);
    else
      return false;
  }
  return options.ticks > 0;
}

// Resident memory of this process in kB, from /proc/self/status.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Checkpoint {
  uint64_t tick;
  soak::MemoryCheckpoint memory;
};

// The leak of --plant-leak-mb-per-min: pages of its own, written through so that they are resident,
// and kept. Blocks from the allocator would first fill the holes that the engine's freed buffers
// leave in the heap, and show in resident memory only in steps, long after they were leaked.
class PlantedLeak {
 public:
  explicit PlantedLeak(double mbPerMinute) : bytesPerMs_(mbPerMinute * 1024 * 1024 / 60'000) {}
  void Grow(uint32_t playedMs) {
    while (double(held_ + kBlock) <= bytesPerMs_ * playedMs) {
      void* block = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) return;
      std::memset(block, 1, kBlock);
      held_ += kBlock;
    }
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  double bytesPerMs_;
  size_t held_ = 0;
};

// The player: each tick, with small probabilities, a click, a right click, a wheel turn, a key
// pressed for a few ticks (Ctrl for longer, which skips) or a cursor move.
class RandomPlayer {
 public:
  RandomPlayer(platform::HeadlessBackend& h, uint32_t seed) : h_(h), random_(seed) {}

  void Tick(uint64_t tick) {
    ReleaseDueKeys(tick);
    const uint32_t roll = Draw(1000);
    if (roll < 60) {
      h_.PostClick(int(Draw(kWidth)), int(Draw(kHeight)));
    } else if (roll < 70) {
      h_.PostClick(int(Draw(kWidth)), int(Draw(kHeight)), true);
    } else if (roll < 90) {
      h_.PostWheel(Draw(2) ? 120 : -120);
    } else if (roll < 120) {
      // Esc opens the quit box, which the random clicks and Left/Right then answer.
      static constexpr int kKeys[] = {platform::kVkReturn, platform::kVkSpace, platform::kVkPrior,
                                      platform::kVkNext,   platform::kVkBack,  platform::kVkLeft,
                                      platform::kVkUp,     platform::kVkRight, platform::kVkDown,
                                      platform::kVkControl, platform::kVkEscape};
      const int key = kKeys[Draw(std::size(kKeys))];
      const uint64_t hold = key == platform::kVkControl ? 10 + Draw(90) : 1 + Draw(5);
      Press(key, tick + hold);
    } else if (roll < 220) {
      h_.SetCursor(int(Draw(kWidth)), int(Draw(kHeight)));
    }
  }

 private:
  uint32_t Draw(size_t n) { return uint32_t(random_() % n); }
  void Press(int key, uint64_t until) {
    if (std::any_of(held_.begin(), held_.end(), [&](const Held& k) { return k.key == key; })) return;
    h_.SetKey(key, true);
    held_.push_back({key, until});
  }
  void ReleaseDueKeys(uint64_t tick) {
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->until > tick) {
        ++it;
        continue;
      }
      h_.SetKey(it->key, false);
      it = held_.erase(it);
    }
  }

  struct Held {
    int key;
    uint64_t until;
  };
  platform::HeadlessBackend& h_;
  std::mt19937 random_;
  std::vector<Held> held_;
};

// Ends the process when the ticks stop: a hang inside a tick never returns to the idle hook.
class Watchdog {
 public:
  explicit Watchdog(const std::atomic<uint64_t>& ticks) : ticks_(ticks), thread_([this] { Run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Run() {
    uint64_t last = ticks_.load();
    auto since = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
      const uint64_t now = ticks_.load();
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > kHangLimit) {
        std::fprintf(stderr, "soak: FAILED: no frame tick for %lld s after tick %llu (a hang)\n",
                     static_cast<long long>(kHangLimit.count()), static_cast<unsigned long long>(now));
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  const std::atomic<uint64_t>& ticks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

bool PrepareGameFolder(const Options& options, const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (options.game.empty()) {
    std::string error;
    if (soak::WriteSoakGame(folder, &error)) return true;
    std::fprintf(stderr, "soak: cannot make the game: %s\n", error.c_str());
    return false;
  }
  fs::create_directories(folder, ec);
  fs::copy(options.game, folder, fs::copy_options::recursive, ec);
  if (!ec) return true;
  std::fprintf(stderr, "soak: cannot copy %s: %s\n", options.game.c_str(), ec.message().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: pim_soak [--game DIR] [--ticks N] [--seed S] [--max-growth-mb-per-min M] [--render-thread]\n"
                 "                [--tour] [--plant-leak-mb-per-min L]\n"
                 "       pim_soak --make-game DIR\n");
    return 2;
  }
  if (!options.makeGame.empty()) {
    std::string error;
    if (soak::WriteSoakGame(options.makeGame, &error)) return 0;
    std::fprintf(stderr, "soak: cannot make the game: %s\n", error.c_str());
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / ("pim-soak-" + std::to_string(::getpid()));
  if (!PrepareGameFolder(options, folder)) return 1;

  platform::HeadlessBackend& h = platform::InstallHeadless();
  gCheckReusedFrames = true;
  h.SetExecutableFolder(folder);
  h.SetKeepFrames(1);
  h.SetRenderOnOwnThread(options.renderThread);
  platform::SetGameFolder(folder);

  std::atomic<uint64_t> ticks{0};
  uint32_t lastTime = platform::TimeMs();
  const uint32_t startTime = lastTime;
  std::vector<Checkpoint> checkpoints;
  // Where the game was at each tick, to show that it went somewhere.
  std::map<int, uint64_t> modesSeen;  // mode, first tick
  std::set<std::pair<int, int>> scriptsSeen;
  RandomPlayer player(h, options.seed);
  PlantedLeak leak(options.plantLeakMbPerMin);
  std::optional<soak::SampleTour> tour;
  if (options.tour) tour.emplace(h);
  uint64_t tourEnd = 0;
  std::optional<uint32_t> inactiveSince;
  // Called whenever the engine finds no message waiting, which it does before every frame tick;
  // a new virtual time tells a new tick from a second poll within the same one. While the window
  // is inactive the loop sleeps a millisecond instead, which is no tick.
  h.SetIdleHook([&] {
    const uint32_t now = platform::TimeMs();
    if (now == lastTime) return;
    lastTime = now;
    if (gAppActive != 1 || h.windowMinimized()) {
      if (!inactiveSince) inactiveSince = now;
      if (now - *inactiveSince >= kRestoreAfterMs) {
        h.ShowWindow(platform::ShowCommand::Restore);
        inactiveSince.reset();
      }
      return;
    }
    inactiveSince.reset();
    const uint64_t tick = ticks.fetch_add(1) + 1;
    modesSeen.emplace(gGameMode, tick);
    scriptsSeen.insert({gActiveBank, gScriptIndex});
    leak.Grow(now - startTime);
    if (tick % kCheckpointTicks == 0) {
      checkpoints.push_back({tick, {now - startTime, ResidentKb()}});
      h.ClearTrace();  // the backend's own record of calls, not the engine's memory
    }
    if (tick >= options.ticks || (tour && tour->stuck())) {
      gQuitRequested = 1;
      return;
    }
    if (tour && !tour->finished()) {
      tour->Tick();
      if (tour->finished()) tourEnd = tick;
      return;
    }
    player.Tick(tick);
  });

  int runs = 0;
  const auto realStart = std::chrono::steady_clock::now();
  {
    Watchdog watchdog(ticks);
    while (ticks.load() < options.ticks && !(tour && tour->stuck())) {
      const uint64_t before = ticks.load();
      const int code = RunEngine();
      ++runs;
      if (code == 0 && ticks.load() == before) {
        std::fprintf(stderr, "soak: FAILED: the engine ended before its first frame tick\n");
        return 1;
      }
      if (code != 0) {
        std::fprintf(stderr, "soak: FAILED: the engine ended with %d at tick %llu\n", code,
                     static_cast<unsigned long long>(ticks.load()));
        return 1;
      }
      // The game may end itself (a quit confirmed by a random click): it starts again.
      if (ticks.load() < options.ticks)
        std::printf("soak: the game ended at tick %llu; starting it again\n",
                    static_cast<unsigned long long>(ticks.load()));
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();

  long peak = 0;
  std::vector<soak::MemoryCheckpoint> memory;
  for (const Checkpoint& c : checkpoints) {
    peak = std::max(peak, c.memory.rssKb);
    memory.push_back(c.memory);
  }
  const soak::GrowthVerdict growth = soak::JudgeGrowth(memory);
  std::printf("soak: %llu frame ticks (%.1f min of play) in %.1f s, %d run(s), %zu frames presented, %zu dialogs\n",
              static_cast<unsigned long long>(ticks.load()), double(lastTime - startTime) / 60000.0, seconds, runs,
              h.presentCount(), h.dialogs().size());
  if (growth.judged) {
    std::string parts;
    for (double slope : growth.partMbPerMinute) {
      char part[32];
      std::snprintf(part, sizeof part, " %.3f", slope);
      parts += part;
    }
    std::printf("soak: resident memory: peak %.1f MB; over minutes %.1f to %.1f of play it grows %.3f MB a minute "
                "(its fifths:%s)\n",
                double(peak) / 1024.0, growth.fromMs / 60000.0, growth.toMs / 60000.0, growth.mbPerMinute,
                parts.c_str());
  } else {
    std::printf("soak: resident memory: peak %.1f MB; the run is too short to judge its growth\n",
                double(peak) / 1024.0);
  }
  std::string modes, scripts;
  for (const auto& [mode, first] : modesSeen) modes += " " + std::to_string(mode) + " (from tick " + std::to_string(first) + ")";
  for (const auto& [bank, script] : scriptsSeen)
    scripts += std::string(" ") + (bank == ScriptBankSystem ? "system " : "scenario ") + std::to_string(script);
  std::printf("soak: game modes seen:%s; scripts seen:%s\n", modes.c_str(), scripts.c_str());
  for (const Checkpoint& c : checkpoints)
    if (c.tick % 10'000 == 0)
      std::printf("soak:   tick %7llu  %6.1f min  %7.1f MB\n", static_cast<unsigned long long>(c.tick),
                  double(c.memory.virtualMs) / 60000.0, double(c.memory.rssKb) / 1024.0);

  std::error_code ec;
  fs::remove_all(folder, ec);
  if (tour && !tour->finished()) {
    std::fprintf(stderr, "soak: FAILED: the tour %s \"%s\" (game mode %d, %s script %d)\n",
                 tour->stuck() ? "waited in vain for" : "had not ended when the run did, at",
                 tour->waitingStep().c_str(), int(gGameMode), gActiveBank == ScriptBankSystem ? "system" : "scenario",
                 int(gScriptIndex));
    return 1;
  }
  if (tour)
    std::printf("soak: the tour went through every screen by tick %llu\n", static_cast<unsigned long long>(tourEnd));
  if (kSanitized) {
    std::printf("soak: memory is not judged under a sanitizer\n");
  } else if (growth.judged && growth.mbPerMinute > options.maxGrowthMbPerMin) {
    std::fprintf(stderr, "soak: FAILED: memory grows %.2f MB a minute over the later half of the run (limit %.2f)\n",
                 growth.mbPerMinute, options.maxGrowthMbPerMin);
    return 1;
  }
  return 0;
}
