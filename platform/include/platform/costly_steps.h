// The engine's costly steps of work, for a backend whose clock stands for a machine of a set speed
// (the headless backend of the fuzz targets): each step noted may move that clock on, so that a loop
// of such steps spends a frame tick's time budget after the same work on any machine.
#pragma once

namespace platform {

// FileWrite: a whole file written and synced to the disk (a save, the settings).
enum class CostlyStep { PictureDecode, Statement, FileWrite };

// Called by the engine on the thread that does the step; nothing happens without an observer.
void NoteCostlyStep(CostlyStep step);
// The backend's observer of the steps noted; nullptr for none.
void SetCostlyStepObserver(void (*observer)(CostlyStep));

}  // namespace platform
