// The viewer of a replayed section: ViewMode scans the section ahead for its View marks and counts
// the unlocked items its GetOmake tests find; in the viewer's mode the wheel steps between the marks.
#pragma once
#include <array>
#include <cstdint>

struct ScriptCommand;

inline constexpr int kViewSlots = 32;

struct ViewList {
  uint8_t enabled = 0;
  int32_t listId = 0;
  int32_t steps = 0;      // forward steps taken since the list was built
  int32_t stepLimit = 0;  // set unlock flags the scan counted
  int32_t currentSlot = 0;
  std::array<uint8_t, kViewSlots> valid{};
  std::array<const uint8_t*, kViewSlots> position{};  // the ';' of each View(n)
};
extern ViewList gViewList;

// Scans from the script cursor (which stays) to the next ViewMode or the bank's end. True.
bool BuildViewList(int listId);
void ClearViewList();
// View(n): the slot last passed; a slot outside 0-31 is no mark.
void SetCurrentView(int n);

// A wheel turn away from the player in the viewer; true when it moved the script.
bool StepViewBack();
// A wheel turn toward the player in the viewer.
void StepViewForward();
// True, and counted, when one more forward step is allowed.
bool AdvanceViewStep();

// ViewMode (id, on) and View (n).
int CmdViewMode(const ScriptCommand& c);
int CmdView(const ScriptCommand& c);

void ResetViewerState();
