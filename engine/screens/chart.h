// The scene chart.
#pragma once

// The render thread's compositor of modes 54, 55, 56, 58 and 59.
void ComposeChartScreen();
