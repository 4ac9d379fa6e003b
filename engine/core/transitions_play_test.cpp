// The whole engine on a small generated game: a gradient rule wipe, a scroll from the top and two
// rule wipes that a click meets, started by their script commands and checked on the composed frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/blend.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/app/shell.h"
#include "engine/core/system_ini.h"
#include "engine/script/background_commands.h"
#include "engine/script/game_run_fixture_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/variables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/picture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 800, kH = 600;

struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

// Picture k of Data00.odn; red alone tells the pictures apart.
Bgr PicturePixel(int k, int x, int y) { return {uint8_t(x * 5 + k * 40), uint8_t(y * 3 + k * 60), uint8_t(k * 70 + 10)}; }
// Rule masks of Data07.odn: 0 a diagonal gradient, 1 hard-edged squares.
uint8_t RuleAt(int mask, int x, int y) {
  return mask == 0 ? uint8_t((x + y) * 255 / (kW + kH - 2)) : ((x / 100 + y / 100) % 2 ? 230 : 30);
}

int Floor256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
uint8_t Ref(int d, int s, int a) { return uint8_t(std::clamp(d + Floor256((s - d) * a), 0, 255)); }
Bgr Ref(Bgr d, Bgr s, int a) { return {Ref(d.b, s.b, a), Ref(d.g, s.g, a), Ref(d.r, s.r, a)}; }

constexpr int kXs[] = {0, 99, 100, 399, 400, 799};
constexpr int kYs[] = {0, 24, 25, 299, 300, 575, 599};
constexpr size_t kSamples = std::size(kXs) * std::size(kYs);
template <class F>
void ForSamples(F f) {
  size_t i = 0;
  for (int y : kYs)
    for (int x : kXs) f(i++, x, y);
}

Bgr PixelOf(const PixelBuffer& b, int x, int y) {
  const size_t at = (size_t(kH - 1 - y) * kW + size_t(x)) * 3;
  return {b[at], b[at + 1], b[at + 2]};
}
// The Data00 picture a work image holds at the samples, -1 for none.
int PictureIn(const PixelBuffer& b) {
  const int red = PixelOf(b, 0, 0).r;
  if ((red - 10) % 70 != 0) return -1;
  const int k = (red - 10) / 70;
  bool same = true;
  ForSamples([&](size_t, int x, int y) { same = same && PixelOf(b, x, y) == PicturePixel(k, x, y); });
  return same ? k : -1;
}

odnkit::RgbaImage MakeImage(const std::function<std::array<uint8_t, 4>(int, int)>& rgba) {
  odnkit::RgbaImage image{kW, kH, {}};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::array<uint8_t, 4> p = rgba(x, y);
      image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    }
  return image;
}

void WriteGame(const fs::path& folder, const std::string& script) {
  odnkit::OdnArchiveWriter screens(odnkit::OdnOffsetMode::kRelative), rules(odnkit::OdnOffsetMode::kRelative);
  for (int k = 0; k < 4; ++k)
    screens.AddEntry(odnkit::EncodeOdnPicture(MakeImage([k](int x, int y) {
                                                const Bgr p = PicturePixel(k, x, y);
                                                return std::array<uint8_t, 4>{p.r, p.g, p.b, 255};
                                              }),
                                              odnkit::OdnPictureKind::kScreen)
                         .value());
  for (int m = 0; m < 2; ++m)
    rules.AddEntry(odnkit::EncodeOdnPicture(MakeImage([m](int x, int y) {
                                              const uint8_t v = RuleAt(m, x, y);
                                              return std::array<uint8_t, 4>{v, v, v, 255};
                                            }),
                                            odnkit::OdnPictureKind::kMask)
                       .value());
  ASSERT_TRUE(screens.WriteFile(folder / "Data00.odn"));
  ASSERT_TRUE(rules.WriteFile(folder / "Data07.odn"));
  WriteIniAndScriptBanks(folder, script);
}

class TransitionsPlayTest : public GameRunTest {
 public:
  TransitionsPlayTest() : GameRunTest("transitions-play") {}

  // The frame at the samples, kept in step with the engine one composed frame at a time (the frame
  // buffer is not cleared between frames). The background comes from what gBackgroundImage holds,
  // which the hard wipe's check has confirmed against the mask.
  void StepModel() {
    const LayerState wipe = gLayers[LayerRuleWipe], scroll = gLayers[LayerBackgroundChange];
    const int32_t mode = gBackgroundMode;
    ForSamples([&](size_t i, int x, int y) {
      if (mode & LayerEffectScroll) {
        if (scroll.alpha == 0) {
          frame_[i] = PicturePixel(scrollTo_, x, y);  // the end copies the whole picture
          return;
        }
        const int n = scroll.value1;
        const Bgr from = y >= n ? PixelOf(gBackgroundImage, x, y - n) : PicturePixel(scrollTo_, x, y + (kH - n));
        frame_[i] = Ref(frame_[i], from, 255);
        return;
      }
      frame_[i] = Ref(frame_[i], PixelOf(gBackgroundImage, x, y), 255);
      if (wipe.flags & 0x8) {
        const int r = RuleAt(rule_, x, y), t = wipe.alpha;
        const int level = r >= t ? std::min(r - t, 255) : 0;
        frame_[i] = Ref(frame_[i], Ref(frame_[i], PixelOf(gTransitionImage, x, y), level), 255);
      } else if (wipe.flags & 0x4) {
        frame_[i] = Ref(frame_[i], Ref(frame_[i], PixelOf(gTransitionImage, x, y), maskAt_[i]), 255);
      }
    });
  }

  std::string Mismatch(const platform::KeptFrame& frame) const {
    std::string out;
    ForSamples([&](size_t i, int x, int y) {
      const uint8_t* p = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
      if (out.empty() && !(Bgr{p[0], p[1], p[2]} == frame_[i]))
        out = "at " + std::to_string(x) + "," + std::to_string(y) + " red " + std::to_string(p[2]) + " want " +
              std::to_string(frame_[i].r);
    });
    return out;
  }

  // Runs the game; `onFrame` sees each composed frame with the time of the tick that made it.
  void RunGame(const std::string& script, const std::function<void(uint32_t tick, int frame)>& onFrame) {
    WriteGame(folder_, script);
    SetTestCommand("Mark", [this](const ScriptCommand& c) {
      marks_.push_back({c.n[0], platform::TimeMs()});
      return int(CommandResultContinue);
    });
    AddQuitCommand();
    const uint32_t deadline = platform::TimeMs() + 60'000;
    size_t seen = 0;
    uint32_t tick = 0;
    int frame = 0;
    h_->SetIdleHook([&, deadline] {
      // The model is checked on every composed frame; one equal to the last would not be presented.
      ForgetPresentedFrame();
      if (h_->presentCount() > seen) {
        ++frame;
        if (h_->presentCount() != seen + 1) ADD_FAILURE() << "frames composed without a check";
        seen = h_->presentCount();
        onFrame(tick, frame);
        if (!skipModel_) {
          StepModel();
          const std::string mismatch = Mismatch(h_->frames().back());
          if (!mismatch.empty()) ADD_FAILURE() << "frame " << frame << " " << mismatch;
        }
        if (::testing::Test::HasFailure()) gQuitRequested = 1;
      }
      tick = platform::TimeMs();
      if (int32_t(tick - deadline) > 0) {
        ADD_FAILURE() << "the run did not end";
        gQuitRequested = 1;
      }
    });
    ASSERT_EQ(RunEngine(), 0);
    h_->SetIdleHook(nullptr);
  }

  std::optional<uint32_t> MarkTime(int32_t n) const {
    for (const auto& [mark, time] : marks_)
      if (mark == n) return time;
    return std::nullopt;
  }

  std::vector<std::pair<int32_t, uint32_t>> marks_;
  std::array<Bgr, kSamples> frame_{};
  std::array<int, kSamples> maskAt_{};  // the soft wipe's mask levels, stepped here
  int rule_ = 0, scrollTo_ = 0;
  bool skipModel_ = false;  // frames checked by the test alone
};

// Phases of the run, by what the frame was composed from.
enum class Phase { Before, Gradient, Scroll, Soft, Hard, After };

TEST_F(TransitionsPlayTest, RuleWipesAndAScrollThroughTheirCommands) {
  std::array<int, 6> frames{};
  std::array<uint32_t, 6> lastTick{};
  uint32_t softStart = 0, click = 0, hardClick = 0;
  int softSteps = 0;
  RunGame("@script 0\n%SetMode(0);\n%SetBackGround(1,0);\n%Mark(0);\n"
          "%EffectBackGround(2,0,0,4);\n%Mark(1);\n"    // gradient over rule 0
          "%ScrollBackGround(3,2,25);\n%Mark(2);\n"     // from the top, 25 rows a frame
          "%EffectBackGround(0,1,5,1);\n%Mark(3);\n"    // soft over the squares, step 5: a click ends it
          "%EffectBackGround(1,1,51,2);\n%Mark(4);\n"   // hard cut that no click ends, step 51
          "%Quit();\n",
          [&](uint32_t tick, int) {
            const LayerState wipe = gLayers[LayerRuleWipe];
            Phase phase = Phase::Before;
            if (wipe.flags & 0x8) {
              phase = Phase::Gradient;
              rule_ = 0;
              EXPECT_EQ(PictureIn(gBackgroundImage), 1);
              EXPECT_EQ(PictureIn(gTransitionImage), 2);
            } else if (gBackgroundMode & LayerEffectScroll) {
              phase = Phase::Scroll;
              scrollTo_ = 3;
              EXPECT_EQ(PictureIn(gBackgroundImage), 2);
            } else if (wipe.flags & 0x4) {
              phase = Phase::Soft;
              rule_ = 1;
              if (softStart == 0) {
                softStart = tick;
                maskAt_.fill(0);
              } else if (++softSteps == 10) {
                click = tick;
                h_->PostClick(400, 300);
              }
              ForSamples([&](size_t i, int x, int y) {
                if (RuleAt(1, x, y) >= wipe.alpha && softSteps > 0) maskAt_[i] = std::min(maskAt_[i] + 5, 255);
              });
            } else if (wipe.flags & 0x2) {
              phase = Phase::Hard;
              rule_ = 1;
              EXPECT_EQ(wipe.flags, 0x12);
              if (hardClick == 0) {
                hardClick = tick;
                h_->PostClick(400, 300);
              }
              // The background takes the incoming pixels whose rule has been reached.
              ForSamples([&](size_t, int x, int y) {
                const int want = RuleAt(1, x, y) >= wipe.alpha ? 1 : 0;
                ASSERT_EQ(PixelOf(gBackgroundImage, x, y), PicturePixel(want, x, y)) << x << "," << y;
              });
            } else if (MarkTime(4)) {
              phase = Phase::After;
            }
            frames[size_t(phase)] += 1;
            lastTick[size_t(phase)] = tick;
          });
  for (int m = 0; m <= 4; ++m) ASSERT_TRUE(MarkTime(m)) << m;
  // 255 - 15 k passes -255 in the 34th step; the frame of the command's own tick comes first.
  EXPECT_EQ(frames[size_t(Phase::Gradient)], 34);
  // The script goes on in the tick after the last frame of each transition.
  EXPECT_EQ(*MarkTime(1), lastTick[size_t(Phase::Gradient)] + 33);
  // From the top at 25 rows: the 24th composed frame shows the whole picture.
  EXPECT_EQ(frames[size_t(Phase::Scroll)], 24);
  EXPECT_EQ(*MarkTime(2), lastTick[size_t(Phase::Scroll)] + 33);
  // A click after the 10th step ends the soft wipe (102 steps long) in the next tick, and the script
  // goes on in that tick.
  EXPECT_EQ(frames[size_t(Phase::Soft)], 11);
  EXPECT_EQ(*MarkTime(3), click + 33);
  // A click does not shorten the click-proof hard cut: 255 - 51 k falls below 0 in the 6th step.
  EXPECT_EQ(frames[size_t(Phase::Hard)], 6);
  EXPECT_EQ(*MarkTime(4), lastTick[size_t(Phase::Hard)] + 33);
  EXPECT_GT(frames[size_t(Phase::After)], 0);
  EXPECT_TRUE(h_->dialogs().empty());
}

// A rule fade-out over the squares covers the screen with its picture, and the rule fade-in uncovers
// it; each waits one step past its mark, so the script goes on 14 ticks after each command.
TEST_F(TransitionsPlayTest, RuleFadeOutAndInThroughTheirCommands) {
  std::vector<std::pair<uint32_t, Bgr>> shown;  // the middle of each frame
  uint32_t outTick = 0, inTick = 0;
  skipModel_ = true;
  RunGame("@script 0\n%SetMode(0);\n%SetBackGround(1,0);\n%Mark(0);\n"
          "%EffectFadeOut(3,1,20,0);\n%Mark(1);\n"  // hard over the squares, step 20
          "%EffectFadeIn(1,20,0);\n%Mark(2);\n%Mark(3);\n%Quit();\n",
          [&](uint32_t tick, int) {
            const std::vector<platform::KeptFrame> kept = h_->frames();
            const uint8_t* p = &kept.back().bgra[(size_t(300) * kW + 400) * 4];
            shown.push_back({tick, Bgr{p[0], p[1], p[2]}});
            if (outTick == 0 && (gFadeMask.flags & 0x2)) outTick = tick;
            if (inTick == 0 && (gFadeMask.flags & 0x200)) inTick = tick;
          });
  for (int m = 0; m <= 3; ++m) ASSERT_TRUE(MarkTime(m)) << m;
  ASSERT_GT(outTick, 0u);
  ASSERT_GT(inTick, 0u);
  EXPECT_EQ(*MarkTime(1), outTick + 14 * 33);
  EXPECT_EQ(*MarkTime(2), inTick + 14 * 33);
  auto frameAt = [&](uint32_t tick) {
    for (const auto& [t, bgr] : shown)
      if (t == tick) return bgr;
    ADD_FAILURE() << "no frame at " << tick;
    return Bgr{};
  };
  auto near = [](Bgr a, Bgr b) { return std::abs(a.b - b.b) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.r - b.r) <= 2; };
  // Covered by picture 3 once the fade-out is over, the background again after the fade-in.
  EXPECT_TRUE(near(frameAt(*MarkTime(1)), PicturePixel(3, 400, 300)));
  EXPECT_TRUE(near(frameAt(*MarkTime(3)), PicturePixel(1, 400, 300)));
}

// A cover that FadeOUT put up, at once or timed, is taken away by the rule fade-in step by step: the
// first frames of the fade-in still show it where the rule has not come yet.
TEST_F(TransitionsPlayTest, RuleFadeInUncoversAPlainCover) {
  std::vector<std::pair<uint32_t, Bgr>> shown;  // the middle of each frame
  std::vector<uint32_t> inTicks;
  bool inFade = false;
  skipModel_ = true;
  RunGame("@script 0\n%SetMode(0);\n%SetBackGround(1,0);\n"
          "%FadeOUT(3,0,0,0);\n%EffectFadeIn(1,20,0);\n%Mark(1);\n"  // covered at once
          "%FadeOUT(2,1,0,0);\n%EffectFadeIn(1,20,0);\n%Mark(2);\n"  // a timed cover
          "%Mark(3);\n%Quit();\n",
          [&](uint32_t tick, int) {
            const std::vector<platform::KeptFrame> kept = h_->frames();
            const uint8_t* p = &kept.back().bgra[(size_t(300) * kW + 400) * 4];
            shown.push_back({tick, Bgr{p[0], p[1], p[2]}});
            const bool fading = (gFadeMask.flags & 0x200) != 0;
            if (fading && !inFade) inTicks.push_back(tick);
            inFade = fading;
          });
  for (int m = 1; m <= 3; ++m) ASSERT_TRUE(MarkTime(m)) << m;
  ASSERT_EQ(inTicks.size(), 2u);
  auto frameAt = [&](uint32_t tick) {
    for (const auto& [t, bgr] : shown)
      if (t == tick) return bgr;
    ADD_FAILURE() << "no frame at " << tick;
    return Bgr{};
  };
  auto near = [](Bgr a, Bgr b) { return std::abs(a.b - b.b) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.r - b.r) <= 2; };
  // The middle's rule value is 230: a step of 20 reaches it in the 12th step.
  const int covers[] = {3, 2};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(near(frameAt(inTicks[i]), PicturePixel(covers[i], 400, 300))) << "the scene showed at once";
    EXPECT_TRUE(near(frameAt(inTicks[i] + 10 * 33), PicturePixel(covers[i], 400, 300)));
    EXPECT_EQ(*MarkTime(int32_t(i + 1)), inTicks[i] + 14 * 33);
  }
  EXPECT_TRUE(near(frameAt(*MarkTime(3)), PicturePixel(1, 400, 300)));
}

}  // namespace
