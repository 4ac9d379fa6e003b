// The scene chart.
#pragma once

// The render thread's compositor of modes 54, 55, 56, 58 and 59.
void ComposeChartScreen();
// Builds the chart screen of data06.odn entry `entry`; false when it cannot be read.
bool LoadChartScreen(int entry);
// Composes the chart into gBackgroundImage, for a return to the title from the chart.
void SnapshotChartScreen();
