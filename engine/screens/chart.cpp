#include "engine/screens/chart.h"

#include <string>

#include "engine/core/placeholder_calls.h"

// Placeholder until the scene chart is built.
void ComposeChartScreen() { PlaceholderCall("ComposeChartScreen", 0); }

// Placeholder until the scene chart is built.
bool LoadChartScreen(int entry) { return PlaceholderCall("LoadChartScreen", 1, std::to_string(entry)) != 0; }

// Placeholder until the scene chart is built.
void SnapshotChartScreen() { PlaceholderCall("SnapshotChartScreen", 0); }
