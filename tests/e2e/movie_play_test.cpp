// The sample game's movie scene (scenario script 11) played headless: the small movie over the hill
// while the script waits for its deadline or for Enter, then the full-screen movie that holds the
// script until its end or until the player presses the button. The headless backend's fake movie
// stands in for the file: one frame of its colour, a set length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/script/message_commands.h"
#include "engine/script/movie_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/headless_movie.h"
#include "platform/input.h"
#include "platform/text.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::SamplePlay;

constexpr int kPageX = 400, kPageY = 300;
constexpr uint32_t kLook = 300;
constexpr int kScene = 11;
constexpr uint32_t kFakeColour = 0xFF2060C0;  // red 0x20, green 0x60, blue 0xC0
constexpr uint32_t kFakeLength = 3000;

bool PageWaits(int page) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == kScene && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

uint32_t PixelAt(const platform::KeptFrame& frame, int x, int y) {
  const uint8_t* p = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
  return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

struct MovieRun {
  const char* name;
  bool enterEndsTheWait;    // else the small movie's wait runs to its 4 s deadline
  bool buttonSkipsTheMovie;  // else the full-screen movie plays to its end
};

class MovieScene : public ::testing::TestWithParam<MovieRun> {};

TEST_P(MovieScene, PlaysTheMoviesAndGoesOn) {
  const MovieRun& run = GetParam();
  SamplePlay play(std::string("movie-") + run.name);
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(kScene));
  platform::SetHeadlessMovie({kFakeLength, 320, 240, kFakeColour, true});
  uint32_t smallStart = 0, fullStart = 0;

  play.Step("the page before the movie", [] { return PageWaits(0); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("the small movie plays over the hill, the script waiting",
            [] { return gMovieFlags == (1 | 8) && !gScriptReady; }, kLook, [&] {
              smallStart = play.Elapsed() - kLook;
              const platform::KeptFrame frame = play.LastFrame();
              EXPECT_TRUE(frame.hasMovie);
              EXPECT_EQ(PixelAt(frame, 240 + 5, 80 + 5), kFakeColour);
              EXPECT_EQ(PixelAt(frame, 240 + 319, 80 + 239), kFakeColour);
              EXPECT_NE(PixelAt(frame, 240 + 321, 80 + 5), kFakeColour);
              EXPECT_EQ(std::string(gMoviePath.data()), "snd\\morning.mpg");
              if (run.enterEndsTheWait) play.HoldKey(platform::kVkReturn, 100, 200);
            });
  play.Step("the wait ends and the movie stops", [] { return gMovieFlags == 0 && gScriptReady; }, 0, [&] {
    const uint32_t waited = play.Elapsed() - smallStart;
    if (run.enterEndsTheWait)
      EXPECT_LT(waited, 1500u);
    else
      EXPECT_GE(waited, 3900u);
  });
  play.Step("the page between the movies", [] { return PageWaits(1); }, kLook, [&] {
    EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);  // StopMovie let go of it
    EXPECT_FALSE(play.LastFrame().hasMovie);
    play.Click(kPageX, kPageY);
  });
  play.Step("the full-screen movie holds the script", [] { return gGameMode == GameModeMovieSkippable; }, kLook, [&] {
    fullStart = play.Elapsed() - kLook;
    EXPECT_EQ(gMovieFlags, 0x1000);
    EXPECT_FALSE(gScriptReady);
    const platform::KeptFrame frame = play.LastFrame();
    EXPECT_TRUE(frame.hasMovie);
    EXPECT_EQ(PixelAt(frame, 100, 100), kFakeColour);
    EXPECT_EQ(std::string(gMoviePath.data()), "snd\\morning_full.mpg");
    if (run.buttonSkipsTheMovie) play.HoldKey(platform::kVkLButton, 150, 200);
  });
  play.Step("the movie ends, by the button or by itself", [] { return gGameMode == GameModeScript || PageWaits(2); }, 0,
            [&] {
              const uint32_t shown = play.Elapsed() - fullStart;
              if (run.buttonSkipsTheMovie)
                EXPECT_LT(shown, 1000u);
              else
                EXPECT_GE(shown, kFakeLength - 50);
            });
  play.Step("the last page, the movie gone", [] { return PageWaits(2); }, kLook, [&] {
    EXPECT_EQ(platform::SjisToUtf8(gBacklog[0].text.data()), "映像は、ここまで。");
    EXPECT_EQ(gMovieFlags, 0);
    EXPECT_EQ(platform::HeadlessMoviesAlive(), 0);
    EXPECT_FALSE(play.LastFrame().hasMovie);
  });
  EXPECT_EQ(play.Run(60000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// The press that ends the page before a movie, held a quarter of a second or tapped in less than a
// frame, does not end the movie's wait: neither the small movie's (the movie is seen) nor the
// full-screen movie's; a tap of 10 ms a second into the movie does.
TEST(MoviePress, OnlyAPressAfterTheStartEndsAMoviesWait) {
  for (const bool small : {true, false}) {
    for (const uint32_t pageEndPress : {250u, 10u}) {
      const std::string name = std::string(small ? "small" : "full-screen") + "-" + std::to_string(pageEndPress);
      SCOPED_TRACE(name);
      SamplePlay play("movie-press-" + name);
      if (!play.ready()) GTEST_FAIL() << play.error();
      ASSERT_TRUE(play.StartInScene(kScene));
      platform::SetHeadlessMovie({kFakeLength, 320, 240, kFakeColour, true});
      constexpr uint32_t kTapAt = 1000;
      uint32_t waitFrom = 0;
      const auto smallWaits = [] { return gMovieFlags == (1 | 8) && !gScriptReady; };
      const std::function<bool()> waits = small ? std::function<bool()>(smallWaits)
                                                : std::function<bool()>([] { return gGameMode == GameModeMovieSkippable; });
      if (small) {
        play.Step("the page before the movies", [] { return PageWaits(0); }, kLook,
                  [&] { play.Press(kPageX, kPageY, pageEndPress); });
      } else {
        play.Step("the page before the movies", [] { return PageWaits(0); }, kLook,
                  [&] { play.Click(kPageX, kPageY); });
        play.Step("the small movie's wait", smallWaits, kLook, [&] { play.HoldKey(platform::kVkReturn, 100); });
        play.Step("the page between the movies", [] { return PageWaits(1); }, kLook,
                  [&] { play.Press(kPageX, kPageY, pageEndPress); });
      }
      play.Step("the movie's wait begins", waits, 0, [&] {
        waitFrom = play.Elapsed();
        play.Press(kPageX, kPageY, 10, kTapAt);
      });
      if (small) {
        play.Step("the movie plays on", [] { return true; }, 500, [&] {
          EXPECT_TRUE(smallWaits()) << "the press that ended the page ended the movie's wait";
          const platform::KeptFrame frame = play.LastFrame();
          EXPECT_TRUE(frame.hasMovie);
          EXPECT_EQ(PixelAt(frame, 240 + 5, 80 + 5), kFakeColour);
        });
      }
      play.Step("the wait ends", [&] { return !waits(); }, 0, [&] {
        const uint32_t waited = play.Elapsed() - waitFrom;
        EXPECT_GE(waited, kTapAt) << "the press that ended the page ended the movie's wait";
        EXPECT_LT(waited, kTapAt + 500) << "the tap did not end the wait";
      });
      play.Step("the next page", [small] { return PageWaits(small ? 1 : 2); }, 0, [] {});
      EXPECT_EQ(play.Run(60000), 0);
      EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
    }
  }
}

// Two frames of one moment of play: the same to within a level (the background's blend keeps 1/256 of
// the frame before, which differs after a skip), but for the click-wait icon, which animates on its
// own clock.
::testing::AssertionResult SameMoment(const platform::KeptFrame& a, const platform::KeptFrame& b) {
  if (a.width != b.width || a.height != b.height || a.bgra.size() != b.bgra.size())
    return ::testing::AssertionFailure() << "the frames differ in size";
  if (a.hasMovie != b.hasMovie)
    return ::testing::AssertionFailure() << "a movie is " << (a.hasMovie ? "over the first" : "over the second");
  for (size_t i = 0; i < a.bgra.size(); ++i) {
    const int x = int(i / 4 % size_t(a.width)), y = int(i / 4 / size_t(a.width));
    if (!e2e::InClickWaitIcon(x, y) && std::abs(int(a.bgra[i]) - int(b.bgra[i])) > 1)
      return ::testing::AssertionFailure() << "the frames differ at " << x << "," << y;
  }
  return ::testing::AssertionSuccess();
}

bool SeaPageWaits(int page) {
  return gActiveBank == ScriptBankScenario && gScriptIndex == 12 && gMessageIndex == page && gClickWait > 0 &&
         !gScriptReady && gActiveLayer == 0 && gLayers[LayerText].flags == LayerEffectShown;
}

// The movie scene, then the sea (scene 12, which here leads back to the movies), then the movie scene
// again, page by page. The first time the movie scene is played page by page too, or with Ctrl held
// from its page before the full-screen movie, both pages after it read: the skip passes over the
// movie, and stops at the sea's first page, which is not read. Returns the frames of the movie scene
// from the skip's end on, by moment.
std::map<std::string, platform::KeptFrame> PlayTheMovieSceneTwice(bool ctrlOverTheFullScreenMovie) {
  std::map<std::string, platform::KeptFrame> seen;
  SamplePlay play(ctrlOverTheFullScreenMovie ? "movie-skipped" : "movie-played");
  if (!play.ready()) {
    ADD_FAILURE() << play.error();
    return seen;
  }
  EXPECT_TRUE(play.StartInScene(kScene));
  EXPECT_TRUE(play.ReplaceInBank("scenario", "%LoadScript(18);", "%LoadScript(11);"));
  platform::SetHeadlessMovie({kFakeLength, 320, 240, kFakeColour, true});
  const auto see = [&](const std::string& moment) {
    seen[moment] = play.LastFrame();
    EXPECT_EQ(platform::HeadlessMoviesAlive(), gMovieFlags != 0 ? 1 : 0) << moment << ": a movie stays loaded";
  };
  const auto smallMovieWaits = [] { return gMovieFlags == (1 | 8) && !gScriptReady; };
  play.Step("before the first tick", [] { return true; }, 0, [] { gOptSkipReadOnly = 1; });
  play.Step("the page before the movies", [] { return PageWaits(0); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("the small movie", smallMovieWaits, kLook, [&] { play.HoldKey(platform::kVkReturn, 100, 200); });
  if (ctrlOverTheFullScreenMovie) {
    play.Step("the page between the movies: Ctrl", [] { return PageWaits(1); }, kLook, [&] {
      SetReadMark(kScene, 1);
      SetReadMark(kScene, 2);
      play.HoldKey(platform::kVkControl, 1000);
    });
    play.Step("the skip stops at the sea", [] { return SeaPageWaits(0) && !CtrlHeld(); }, kLook, [&] {
      EXPECT_EQ(std::string(gMoviePath.data()), "snd\\morning_full.mpg");
      see("after the skip: the sea");
      play.Click(kPageX, kPageY);
    });
  } else {
    play.Step("the page between the movies", [] { return PageWaits(1); }, kLook, [&] { play.Click(kPageX, kPageY); });
    play.Step("the full-screen movie, to its end", [] { return gGameMode == GameModeMovieSkippable; }, 0, [] {});
    play.Step("the last page", [] { return PageWaits(2); }, kLook, [&] { play.Click(kPageX, kPageY); });
    play.Step("the sea", [] { return SeaPageWaits(0); }, kLook, [&] {
      see("after the skip: the sea");
      play.Click(kPageX, kPageY);
    });
  }
  // The sea's own frames depend on the moment its background movie was at; only its movies are looked at.
  play.Step("the sea stands still", [] { return SeaPageWaits(1); }, kLook, [&] { play.Click(kPageX, kPageY); });
  play.Step("again: the page before the movies", [] { return PageWaits(0); }, kLook, [&] {
    see("again: the page before the movies");
    play.Click(kPageX, kPageY);
  });
  play.Step("again: the small movie", smallMovieWaits, kLook, [&] {
    see("again: the small movie");
    play.HoldKey(platform::kVkReturn, 100, 200);
  });
  play.Step("again: the page between the movies", [] { return PageWaits(1); }, kLook, [&] {
    see("again: the page between the movies");
    play.Click(kPageX, kPageY);
  });
  play.Step("again: the full-screen movie", [] { return gGameMode == GameModeMovieSkippable; }, kLook,
            [&] { see("again: the full-screen movie"); });
  play.Step("again: the last page", [] { return PageWaits(2); }, kLook, [&] { see("again: the last page"); });
  EXPECT_EQ(play.Run(120'000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
  return seen;
}

// Ctrl held over the page before the full-screen movie skips the movie, and nothing of it stays
// behind: when the movie scene is played again, every moment looks as when it was played page by page.
// (The skipped movie had stayed loaded; the next small movie ran it, and it covered the game on every
// page after.)
TEST(MovieSkip, ASkippedMovieLeavesNothingBehind) {
  const std::map<std::string, platform::KeptFrame> played = PlayTheMovieSceneTwice(false);
  const std::map<std::string, platform::KeptFrame> skipped = PlayTheMovieSceneTwice(true);
  ASSERT_EQ(played.size(), 6u);
  ASSERT_EQ(skipped.size(), played.size());
  for (const auto& [moment, frame] : played) {
    SCOPED_TRACE(moment);
    const bool movie = moment == "again: the small movie" || moment == "again: the full-screen movie";
    EXPECT_EQ(frame.hasMovie, movie);
    EXPECT_EQ(skipped.at(moment).hasMovie, movie);
    if (moment != "after the skip: the sea") {
      EXPECT_TRUE(SameMoment(skipped.at(moment), frame));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SamplePlay, MovieScene,
                         ::testing::Values(MovieRun{"to_the_deadline_and_the_end", false, false},
                                           MovieRun{"ended_by_enter_and_the_button", true, true}),
                         [](const ::testing::TestParamInfo<MovieRun>& info) { return std::string(info.param.name); });

}  // namespace
