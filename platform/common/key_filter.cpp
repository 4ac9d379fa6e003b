#include "platform/key_filter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace platform {
namespace {

std::vector<std::pair<KeyFilterHandle, KeyFilter>> gFilters;  // newest first
KeyFilterHandle gLastHandle = kNoKeyFilter;

void TellBackend() {
  if (HasBackend()) CurrentBackend().KeyFiltersChanged(!gFilters.empty());
}

}  // namespace

KeyFilterHandle InstallKeyFilter(KeyFilter filter) {
  if (!filter) return kNoKeyFilter;
  if (++gLastHandle <= kNoKeyFilter) gLastHandle = kNoKeyFilter + 1;
  gFilters.insert(gFilters.begin(), {gLastHandle, filter});
  TellBackend();
  return gLastHandle;
}

bool RemoveKeyFilter(KeyFilterHandle handle) {
  auto it = std::find_if(gFilters.begin(), gFilters.end(), [&](const auto& f) { return f.first == handle; });
  if (it == gFilters.end()) return false;
  gFilters.erase(it);
  TellBackend();
  return true;
}

size_t KeyFilterCount() { return gFilters.size(); }

bool FilterKeyEvent(const KeyEvent& event) {
  // A filter may remove itself or install another while it runs: the chain is walked on a copy.
  const auto chain = gFilters;
  for (const auto& f : chain)
    if (f.second(event)) return true;
  return false;
}

void ClearKeyFilters() { gFilters.clear(); }

}  // namespace platform
