/*
 * Keeps one process-wide list of calls and a map of scripted answers, both guarded by one mutex.
 * While the log is off, a call returns its fallback without taking the lock. Otherwise it is
 * recorded first and answered after, so calls made by its scripted result follow it in the list.
 */
#include "engine/core/placeholder_calls.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// The render thread calls placeholder compositors too, hence the lock.
std::mutex gLogMutex;
std::atomic<bool> gLogOn{false};
std::vector<std::string> gCalls;
std::map<std::string, std::function<int()>, std::less<>> gResults;

}  // namespace

void StartPlaceholderLog() {
  std::lock_guard lock(gLogMutex);
  gCalls.clear();
  gResults.clear();
  gLogOn = true;
}

// The recorded calls stay readable after the stop, until the next start clears them.
void StopPlaceholderLog() {
  std::lock_guard lock(gLogMutex);
  gLogOn = false;
  gResults.clear();
}

std::vector<std::string> PlaceholderCalls() {
  std::lock_guard lock(gLogMutex);
  return gCalls;
}

// Must follow StartPlaceholderLog, which empties the map.
void SetPlaceholderResult(const std::string& name, std::function<int()> result) {
  std::lock_guard lock(gLogMutex);
  gResults[name] = std::move(result);
}

int PlaceholderCall(std::string_view name, int fallback, std::string_view arguments) {
  if (!gLogOn) return fallback;
  std::function<int()> result;
  {
    std::lock_guard lock(gLogMutex);
    std::string entry(name);
    if (!arguments.empty()) {
      entry += ' ';
      entry += arguments;
    }
    gCalls.push_back(std::move(entry));
    auto it = gResults.find(name);
    // A copy, so clearing or replacing the entry cannot destroy the function while it runs.
    if (it != gResults.end()) result = it->second;
  }
  // Called outside the lock: a scripted result may itself call placeholders.
  return result ? result() : fallback;
}
