#include "engine/script/viewer_mode.h"

#include <cstdio>
#include <mutex>
#include <string_view>

#include "engine/core/layers.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "engine/state/shell_state.h"

ViewList gViewList;

namespace {

bool InSlots(int64_t n) { return n >= 0 && n < kViewSlots; }

// An unlock flag named by a scanned GetOmake; outside the pages it counts as unset.
bool OmakeFlag(int64_t page, int64_t index) {
  return page >= 0 && page < kOmakePages && index >= 0 && index < kOmakeFlagsPerPage &&
         gOmakeFlags[size_t(page)][size_t(index)] != 0;
}

const uint8_t* Find(const uint8_t* p, const uint8_t* end, uint8_t c) {
  while (p < end && *p != c) ++p;
  return p;
}

// Passes over `count` branch markers; false at the bank's end.
bool PassMarkers(const uint8_t*& p, const uint8_t* end, int count) {
  for (int i = 0; i < count; ++i) {
    p = Find(p, end, BranchMarker);
    if (p == end) return false;
    ++p;
  }
  return true;
}

}  // namespace

bool BuildViewList(int listId) {
  gViewList = ViewList{};
  gViewList.enabled = 1;
  gViewList.listId = listId;
  const uint8_t* p = gScriptCursor;
  const uint8_t* const end = gScriptBankEnd;
  if (p == nullptr || end == nullptr) return true;
  ScriptCommand s;
  // A section without its closing ViewMode ends with the bank. The scan reads the numbers as the
  // interpreter does ('-' moves on to the next argument), but quotes are bytes like any other.
  while (ParseStatementAt(p, end, s, StatementSigns::Minus, StatementStrings::AsBytes)) {
    const std::string_view name = s.Name();
    if (name == "GetOmake") {
      int markers = 1;
      if (s.n[1] > 0) {
        bool all = true;
        for (size_t i = 1; i < s.n.size() && s.n[i] > 0; ++i) {
          if (OmakeFlag(s.n[0], s.n[i]))
            ++gViewList.stepLimit;
          else
            all = false;
        }
        markers = all ? 1 : 2;
      }
      if (!PassMarkers(p, end, markers)) break;
    } else if (name == "View") {
      if (InSlots(s.n[0])) {
        gViewList.position[size_t(s.n[0])] = p;  // its ';'
        gViewList.valid[size_t(s.n[0])] = 1;
      }
    } else if (name == "ViewMode") {
      break;
    }
  }
  return true;
}

void ClearViewList() { gViewList = ViewList{}; }

void SetCurrentView(int n) {
  if (InSlots(n))
    gViewList.currentSlot = n;
  else
    std::fprintf(stderr, "View(%d): a view mark outside 0-31 is passed over\n", n);
}

bool AdvanceViewStep() {
  if (gViewList.steps + 1 > gViewList.stepLimit) return false;
  ++gViewList.steps;
  return true;
}

void StepViewForward() {
  if (gClickWait <= 0) return;
  if (--gClickWait != 0) return;
  if (AdvanceViewStep())
    gScriptReady = 1;
  else
    gClickWait = 1;
}

bool StepViewBack() {
  if (!gViewList.enabled || gClickWait == 0 || gActiveLayer != 0 || gViewList.steps <= 0) return false;
  for (int k = std::min(gViewList.currentSlot, kViewSlots) - 1; k >= 0; --k) {
    if (!gViewList.valid[size_t(k)]) continue;
    std::lock_guard lock(gEngineLock);
    // A position from an earlier bank is no place to go back to.
    if (!SetScriptCursor(gViewList.position[size_t(k)])) return false;
    gViewList.currentSlot = k;
    --gViewList.steps;
    gScriptReady = 1;
    gClickWait = 0;
    return true;
  }
  return false;
}

int CmdViewMode(const ScriptCommand& c) {
  if (c.n[1] != 0)
    BuildViewList(c.n[0]);
  else
    ClearViewList();
  return CommandResultYield;
}

int CmdView(const ScriptCommand& c) {
  SetCurrentView(c.n[0]);
  return CommandResultYield;
}

void ResetViewerState() { gViewList = ViewList{}; }
