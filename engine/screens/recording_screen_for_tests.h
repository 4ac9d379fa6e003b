// A screen for the tests of the input: while it lives it answers one game mode with handlers that
// record the points that reach them ("LeftClick 200,50", "RightClick 200,50", "Hover 12,34");
// every other mode keeps its real screen. The registration it replaced comes back when it goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/screen_registry.h"

class RecordingScreen {
 public:
  explicit RecordingScreen(int32_t mode) {
    calls_.clear();
    handlers_ = {mode, mode, nullptr, LeftClick, RightClick, Hover, nullptr};
    ScreenRegistration mine = previous_ = RegisterScreens({});
    mine.screenForMode = ScreenFor;
    RegisterScreens(mine);
  }
  ~RecordingScreen() { RegisterScreens(previous_); }
  RecordingScreen(const RecordingScreen&) = delete;
  RecordingScreen& operator=(const RecordingScreen&) = delete;

  // What reached the screen, in order.
  static std::vector<std::string> Calls() { return calls_; }
  static size_t Count(const std::string& call) {
    size_t n = 0;
    for (const std::string& c : calls_) n += c == call;
    return n;
  }

 private:
  static void Record(const char* name, int x, int y) {
    calls_.push_back(std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  static bool LeftClick(int x, int y) {
    Record("LeftClick", x, y);
    return true;
  }
  static bool RightClick(int x, int y) {
    Record("RightClick", x, y);
    return true;
  }
  static void Hover(int x, int y) { Record("Hover", x, y); }
  static const ScreenHandlers* ScreenFor(int32_t mode) {
    if (mode >= handlers_.firstMode && mode <= handlers_.lastMode) return &handlers_;
    return previous_.screenForMode ? previous_.screenForMode(mode) : nullptr;
  }

  static inline ScreenHandlers handlers_{};
  static inline ScreenRegistration previous_{};
  static inline std::vector<std::string> calls_;
};
