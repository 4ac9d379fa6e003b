#include "engine/script/viewer_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/layers.h"
#include "engine/script/script_fixture_for_tests.h"

namespace {

class ViewerModeTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScriptTestState(); }
  void TearDown() override { ResetEngineForRun(); }

  // The text as system script 0, the cursor at its start.
  void Load(const std::string& text) {
    InstallBankTexts(ScriptBankSystem, {text});
    SelectScriptBank(ScriptBankSystem);
    ASSERT_TRUE(JumpToScript(0));
  }
  // The text after the place a mark's position names.
  static std::string After(int slot) {
    const uint8_t* p = gViewList.position[size_t(slot)];
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(gScriptBankEnd - p)) : "";
  }
  // A page of the viewer waits for its click.
  static void Waiting() {
    gGameMode = GameModeViewer;
    gClickWait = 1;
    gScriptReady = 0;
    gActiveLayer = 0;
  }
};

// The scan follows the branches of the section's GetOmake tests as the interpreter would, counts the
// set flags, and records only the marks it reaches inside 0-31; it ends at the closing ViewMode or at
// the bank's end.
TEST_F(ViewerModeTest, TheScanFollowsTheBranchesAndStopsAtTheEnd) {
  struct Case {
    const char* name;
    std::string text;
    int limit;
    std::string valid;  // the slots 0-9 found, a digit each
  };
  const Case kCases[] = {
      {"plain marks", "%View(0);%View(3);%ViewMode(1,0);%View(5);", 0, "03"},
      {"a set flag takes the first branch",
       "%GetOmake(0,1,2);#%View(1);#%View(2);%View(4);%ViewMode(1,0);", 2, "124"},
      {"a clear flag takes the second", "%GetOmake(0,1,3);#%View(1);#%View(2);%ViewMode(1,0);", 1, "2"},
      {"no index above 0 passes one marker", "%GetOmake(0,0,1);#%View(1);#%View(2);%ViewMode(1,0);", 0, "12"},
      // "0-1" is page 0 and a first index of -1, as the interpreter reads it: no index to test.
      {"a minus moves on to the next argument", "%GetOmake(0-1,2);#%View(1);#%View(2);%ViewMode(1,0);", 0, "12"},
      // "-1" leaves the first argument 0.
      {"marks outside 0-31 are no marks", "%View(32);%View(-1);%View(4294967295);%View(9);%ViewMode(0,0);", 0, "09"},
      {"pages outside the table count as clear",
       "%GetOmake(3,1);#%View(1);#%View(2);%GetOmake(4294967295,1);#%View(6);#%View(7);", 0, "27"},
      {"no closing ViewMode: the bank's end", "%View(2);%GetOmake(0,1);#%View(7)", 1, "2"},
      {"a statement cut by the bank's end", "%View(1);%View(8", 0, "1"},
      // The scan reads no strings: the quoted digit is the mark's number.
      {"a double quote is a byte like any other", "%View(\"3\");%ViewMode(1,0);", 0, "3"},
  };
  gOmakeFlags[0][1] = 1;
  gOmakeFlags[0][2] = 1;
  gOmakeFlags[2][1] = 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    const uint8_t* cursor = gScriptCursor;
    gViewList.steps = 5;
    EXPECT_TRUE(BuildViewList(4));
    EXPECT_EQ(gScriptCursor, cursor) << "the scan moves no cursor";
    EXPECT_EQ(gViewList.enabled, 1);
    EXPECT_EQ(gViewList.listId, 4);
    EXPECT_EQ(gViewList.steps, 0);
    EXPECT_EQ(gViewList.stepLimit, c.limit);
    std::string found;
    for (int slot = 0; slot < kViewSlots; ++slot)
      if (gViewList.valid[size_t(slot)]) found += std::to_string(slot);
    EXPECT_EQ(found, c.valid);
  }
  // A mark's position is the ';' of its statement.
  Load("%View(0);%SetTitle(\"a\");%View(1);%ViewMode(1,0);");
  BuildViewList(1);
  EXPECT_EQ(After(1), ";%ViewMode(1,0);");
}

TEST_F(ViewerModeTest, TheWheelStepsForwardWithinTheLimitAndBackToTheMarks) {
  Load("%ViewMode(1,1);%View(0);%Mark(0);%GetOmake(0,1);#%View(1);%GetOmake(0,5);#%View(2);#%Mark(2);%View(3);"
       "%Mark(3);%ViewMode(1,0);");
  gOmakeFlags[0][1] = 1;
  RunStatements(1);  // ViewMode builds the list from the cursor after it
  EXPECT_EQ(gViewList.stepLimit, 1);
  EXPECT_EQ(gViewList.valid[1], 1);
  EXPECT_EQ(gViewList.valid[2], 0) << "in the branch the scan passed over";

  // Forward: counts the wait down; the last click goes on only within the limit.
  Waiting();
  gClickWait = 2;
  StepViewForward();
  EXPECT_EQ(gClickWait, 1);
  EXPECT_EQ(gScriptReady, 0);
  StepViewForward();
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gViewList.steps, 1);
  Waiting();
  StepViewForward();
  EXPECT_EQ(gScriptReady, 0) << "past the limit";
  EXPECT_EQ(gClickWait, 1);
  EXPECT_EQ(gViewList.steps, 1);

  // Back from mark 3: mark 2 was never reached, so the step lands on mark 1.
  SetCurrentView(3);
  gStatementCount = 9;
  EXPECT_TRUE(StepViewBack());
  EXPECT_EQ(gViewList.currentSlot, 1);
  EXPECT_EQ(gViewList.steps, 0);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gClickWait, 0);
  EXPECT_EQ(TextAtCursor(), ";%GetOmake(0,5);#%View(2);#%Mark(2);%View(3);%Mark(3);%ViewMode(1,0);");

  // A second ViewMode rebuilds the list with no steps.
  gViewList.steps = 1;
  Load("%ViewMode(2,1);%View(6);%ViewMode(2,0);");
  RunStatements(1);
  EXPECT_EQ(gViewList.listId, 2);
  EXPECT_EQ(gViewList.steps, 0);
  EXPECT_EQ(gViewList.valid[1], 0);
  EXPECT_EQ(gViewList.valid[6], 1);
  RunStatements(2);
  EXPECT_EQ(gViewList.enabled, 0) << "ViewMode(id, 0) clears it";
}

TEST_F(ViewerModeTest, TheBackStepRefusesWithoutAPlaceToGo) {
  struct Case {
    const char* name;
    void (*setup)();
  };
  const Case kCases[] = {
      {"no list", [] { gViewList.enabled = 0; }},
      {"no wait", [] { gClickWait = 0; }},
      {"an effect runs", [] { gActiveLayer = LayerFade; }},
      {"no step taken", [] { gViewList.steps = 0; }},
      {"at the first mark", [] { gViewList.currentSlot = 0; }},
      {"no valid mark below", [] { gViewList.valid[0] = 0; }},
      {"a mark of an earlier bank", [] { gViewList.position[0] = reinterpret_cast<const uint8_t*>("x"); }},
  };
  Load("%View(0);%View(1);");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuildViewList(0);
    Waiting();
    gViewList.steps = 1;
    gViewList.currentSlot = 1;
    c.setup();
    const ViewList before = gViewList;
    const uint8_t* cursor = gScriptCursor;
    EXPECT_FALSE(StepViewBack());
    EXPECT_EQ(gScriptCursor, cursor);
    EXPECT_EQ(gViewList.steps, before.steps);
    EXPECT_EQ(gViewList.currentSlot, before.currentSlot);
    EXPECT_EQ(gScriptReady, 0);
  }
  // A current slot past the table starts the search at slot 31.
  BuildViewList(0);
  Waiting();
  gViewList.steps = 1;
  gViewList.currentSlot = 1000;
  EXPECT_TRUE(StepViewBack());
  EXPECT_EQ(gViewList.currentSlot, 1);
}

}  // namespace
