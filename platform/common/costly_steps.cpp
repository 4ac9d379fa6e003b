/*
 * Reports costly steps to one optional observer, kept in an atomic pointer so that threads can
 * report while it is replaced.
 */
#include "platform/costly_steps.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<void (*)(CostlyStep)> gCostlyStepObserver{nullptr};
}  // namespace

void NoteCostlyStep(CostlyStep step) {
  if (void (*const observer)(CostlyStep) = gCostlyStepObserver.load(std::memory_order_relaxed)) observer(step);
}

void SetCostlyStepObserver(void (*observer)(CostlyStep)) { gCostlyStepObserver.store(observer); }

}  // namespace platform
