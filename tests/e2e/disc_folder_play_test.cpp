// The sample game's disc-folder scene (scenario script 29) played headless: after its first page the
// scene asks for the folder "extra" of the game disc. With the disc in (a volume labelled KORVELIN)
// the file browser is asked to show it; without one the confirm box asks to look again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/layers.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/message_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

namespace fs = std::filesystem;
using e2e::SamplePlay;

constexpr int kScene = 29;
constexpr uint32_t kLook = 300;
// Pointer positions in the 800 x 600 frame; the button row at y 320 lies inside the band from 252
// to 347 that the golden crop below keeps.
constexpr int kYesX = 295, kNoX = 503, kButtonY = 320;

// Pages count from 0, so PageWaits(1) means the second page. The click wait alone is not enough:
// the text layer must also stand fully shown with no layer effect active.
bool PageWaits(int page) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == kScene && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

bool RetryBoxOpen() {
  return gGameMode == GameModeConfirm && gConfirmAction == int32_t(ConfirmAction::RetryDisc);
}

// InsertedForRetry starts out like Missing; its disc joins the drive list only after a first Yes
// has found nothing.
enum class Disc { In, Missing, InsertedForRetry };

// The name goes into the play's name, the temporary folder and the gtest case name, so it must be
// unique and use only letters, digits or underscores.
struct DiscRun {
  const char* name;
  Disc disc;
};

class DiscFolderScene : public ::testing::TestWithParam<DiscRun> {};

TEST_P(DiscFolderScene, OpensTheDiscFolderOrAsksForTheDisc) {
  const DiscRun& run = GetParam();
  SamplePlay play(std::string("disc-") + run.name);
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(kScene));
  platform::HeadlessBackend& h = play.backend();
  // The process id and run name keep simultaneous runs out of each other's folder.
  const fs::path disc = fs::temp_directory_path() / ("pim-e2e-disc-" + std::to_string(::getpid()) + "-" + run.name);
  fs::remove_all(disc);
  fs::create_directories(disc / "extra");
  const platform::DriveInfo discDrive{disc, platform::DriveType::CdRom, "KORVELIN"};
  // The system drive and a disc of another game are always there.
  std::vector<platform::DriveInfo> drives = {{"/", platform::DriveType::Fixed, "system"},
                                             {disc / "extra", platform::DriveType::CdRom, "korvelin"}};
  // The real disc goes in behind the other game's, whose label differs only in case, so a search
  // in list order that ignored case would stop at the wrong drive.
  if (run.disc == Disc::In) drives.push_back(discDrive);
  h.SetDrives(drives);
  // Compared below as the whole request list, so a second request would fail the test as well.
  const std::string explore = "explore " + (disc / "extra").string();

  play.Step("the first page", [] { return PageWaits(0); }, kLook, [&] { play.Click(400, 300); });
  if (run.disc == Disc::In) {
    play.Step("the folder is shown and the scene goes on", [] { return PageWaits(1); }, kLook, [&] {
      EXPECT_EQ(h.shellRequests(), std::vector<std::string>{explore});
      EXPECT_EQ(gConfirmAction, 0);
    });
  } else {
    play.Step("the box asks for the disc", RetryBoxOpen, kLook, [&] {
      EXPECT_TRUE(h.shellRequests().empty());
      EXPECT_EQ(gRetryExplorePath, "extra");
      if (run.disc == Disc::Missing) {
        // The box alone: its band across the middle of the screen.
        EXPECT_TRUE(e2e::MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 252, 800, 96), "confirm-disc"));
        play.Click(kNoX, kButtonY);
        return;
      }
      play.Click(kYesX, kButtonY);  // still no disc: the box stays
    });
    if (run.disc == Disc::InsertedForRetry) {
      // The box was already open when Yes was clicked, so this condition cannot show that the
      // click was handled; the wait, twice kLook, leaves time for that.
      play.Step("yes without the disc keeps the box", RetryBoxOpen, 600, [&] {
        EXPECT_TRUE(h.shellRequests().empty());
        drives.push_back(discDrive);
        h.SetDrives(drives);
        play.Click(kYesX, kButtonY);
      });
    }
    play.Step("the box is gone and the scene goes on", [] { return PageWaits(1); }, kLook, [&] {
      EXPECT_EQ(gConfirmAction, 0);
      if (run.disc == Disc::Missing)
        EXPECT_TRUE(h.shellRequests().empty());
      else
        EXPECT_EQ(h.shellRequests(), std::vector<std::string>{explore});
    });
  }
  // The condition still holds from the step before, which only checks and does not click, so this
  // click follows without a further wait.
  play.Step("the last page", [] { return PageWaits(1); }, 0, [&] { play.Click(400, 300); });
  play.Step("back at the title", [] { return gActiveBank == ScriptBankSystem; }, 0, [] {});
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << play.waitingStep();
  // The error_code overload does not throw, so a failed cleanup leaves the test's result alone.
  std::error_code ec;
  fs::remove_all(disc, ec);
}

INSTANTIATE_TEST_SUITE_P(SamplePlay, DiscFolderScene,
                         ::testing::Values(DiscRun{"in", Disc::In}, DiscRun{"missing", Disc::Missing},
                                           DiscRun{"inserted", Disc::InsertedForRetry}),
                         [](const ::testing::TestParamInfo<DiscRun>& info) { return std::string(info.param.name); });

}  // namespace
