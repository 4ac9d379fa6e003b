/*
 * Checks the mode tests against a table, the choice of log record against indices at and beyond
 * the ends of the log, and the flag and key tests by setting the state they read. The globals that
 * the tests write directly are put back to 0 at the end, so later tests do not inherit them.
 */
#include "engine/core/play_modes.h"

#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "platform/headless.h"
#include "platform/input.h"

namespace {

struct ModeCase {
  int32_t mode;
  bool text, boxChoice, choice;
  int items;
};

TEST(PlayModesTest, EachModeHasOneMeaning) {
  // Covers both ends of each box-choice range; for GameModeReplayChoice4 the count is 35 - 33 + 2
  // = 4. Mode 36 lies just past that range. The replayed single choice has one item yet is no
  // choice mode.
  const ModeCase kCases[] = {
      {GameModeText, true, false, false, 0},          {GameModeTextReplay, true, false, false, 0},
      {GameModeTextAlt, true, false, false, 0},       {GameModeMenu, false, false, false, 0},
      {GameModeChoice2, false, true, true, 2},        {GameModeChoice4, false, true, true, 4},
      {GameModeReplayChoice2, false, true, true, 2},  {GameModeReplayChoice4, false, true, true, 4},
      {GameModeSingleChoice, false, false, true, 1},  {GameModeSingleChoiceReplay, false, false, false, 1},
      {GameModePictureView, false, false, false, 0},  {36, false, false, false, 0},
      {-9, false, false, false, 0},                   {GameModeConfirm, false, false, false, 0},
  };
  for (const ModeCase& c : kCases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(IsTextMode(c.mode), c.text);
    EXPECT_EQ(IsBoxChoiceMode(c.mode), c.boxChoice);
    EXPECT_EQ(IsChoiceMode(c.mode), c.choice);
    EXPECT_EQ(ChoiceItemCount(c.mode), c.items);
  }
}

// The window shows the live page when the index names no record, and the voice button and the
// replay follow what it shows (record 0), not the last record of the log.
TEST(PlayModesTest, AnIndexOutsideTheLogShowsTheLivePage) {
  struct IndexCase {
    int32_t index;
    size_t record;
  };
  // 69 is the last valid index and 70 the first past the end, so 70 falls back to record 0, as -1
  // does.
  for (const IndexCase& c : {IndexCase{0, 0}, IndexCase{1, 1}, IndexCase{63, 63}, IndexCase{69, 69},
                             IndexCase{70, 0}, IndexCase{500, 0}, IndexCase{-1, 0}}) {
    SCOPED_TRACE(c.index);
    gBacklogIndex = c.index;
    // Compares addresses, since two records with equal contents would hide a wrong index.
    EXPECT_EQ(&ShownRecord(), &gBacklog[c.record]);
  }
  gBacklogIndex = 0;
}

TEST(PlayModesTest, FlagsAndKeys) {
  platform::HeadlessBackend& h = platform::InstallHeadless();
  ResetPlayState();
  ResetLayerState();
  EXPECT_FALSE(ClickAwaited());
  gClickWait = 1;
  EXPECT_TRUE(ClickAwaited());
  // Only a positive wait counts, whereas any non-zero window state counts as shown.
  gClickWait = -1;
  EXPECT_FALSE(ClickAwaited());
  gClickWait = 0;
  EXPECT_FALSE(WindowShown());
  gWindowState = 4;
  EXPECT_TRUE(WindowShown());
  gWindowState = 0;
  EXPECT_FALSE(CtrlHeld());
  h.SetKey(platform::kVkControl, true);
  EXPECT_TRUE(CtrlHeld());
  h.SetKey(platform::kVkControl, false);
}

}  // namespace
