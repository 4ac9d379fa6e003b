#include "engine/screens/chart.h"

#include "engine/core/placeholder_calls.h"

// Placeholder until the scene chart is built.
void ComposeChartScreen() { PlaceholderCall("ComposeChartScreen", 0); }
