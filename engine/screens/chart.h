// The scene chart: a full-screen map of the game's scenes built from a data06.odn entry. Its boxes
// show once their scene is unlocked, preview their scene on hover and jump to it on a click. Opened
// by SetChartMode as a screen of its own (modes 54 to 56) or by the window's chart button as a view
// over the game that only returns (modes 58 and 59). Points are game coordinates.
#pragma once

// The render thread's compositor of modes 54, 55, 56, 58 and 59.
void ComposeChartScreen();
// Clears every chart record and builds the chart of data06.odn entry `entry`; false when the file
// cannot be read.
bool LoadChartScreen(int entry);
// True when data06.odn has chart entry `entry` and it defines something the chart takes a click on (a
// box, or its exit, save, load or title button); nothing is run or changed.
bool ChartEntryTakesClicks(int entry);
// Composes the chart into gBackgroundImage, for a return to the title or a fade from the chart.
void SnapshotChartScreen();
// Starts the chart's own fade-in in mode 54 (at once with the effects off), as SetChartMode does and as
// a game saved on the chart reopens. The caller holds gEngineLock.
void BeginChartFade();

// Hover and click of modes 55 and 56; `flag` is 1 for every click of mode 55 and for right clicks.
void ChartScreenMouseMove(int x, int y);
bool ChartScreenClick(int x, int y, int flag);
// Hover and click of mode 59; `cancel` is 1 for the right click.
void ChartBrowseMouseMove(int x, int y);
bool ChartBrowseClick(int x, int y, int cancel);

// The chart's records as before a run: all clear, nothing hovered.
void ResetChartScreen();

// The screen table's handlers.
bool ChartLeftClick(int x, int y);
bool ChartRightClick(int x, int y);
bool ChartBrowseLeftClick(int x, int y);
bool ChartBrowseRightClick(int x, int y);
