#include "engine/script/background_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/shell.h"
#include "engine/core/blend.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/picture_archive.h"
#include "engine/core/presentation.h"
#include "engine/core/settings_files.h"
#include "engine/core/system_ini.h"
#include "engine/script/game_run_fixture_for_tests.h"
#include "engine/script/interpreter.h"
#include "engine/script/layer_effect_step.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/random.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/file_io.h"
#include "tools/odnkit/picture.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/system_ini_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kPictureCount = 10;

struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr&) const = default;
};

// Picture k of Data00.odn: columns in runs of 8 (the archive stays small), the row and the picture
// number in the bytes, so a flipped, shifted or wrong picture shows. Red alone names the picture.
Bgr PicturePixel(int k, int x, int y) { return {uint8_t((x / 8) * 3 + k * 50), uint8_t(y + k * 30), uint8_t(k * 20 + 10)}; }
// Rule mask k of Data07.odn, a grey value.
uint8_t RulePixel(int k, int x, int y) { return uint8_t((x / 8 + y / 8) * (k + 1)); }
// Sprite k of data01.odn, screen sized, its alpha in runs of 8 columns.
Bgr SpritePixel(int k, int x, int y) { return {uint8_t(200 - k * 30), uint8_t(x / 8), uint8_t(y / 3 + k)}; }
uint8_t SpriteAlpha(int k, int x, int) { return uint8_t((x / 8) % 2 ? 255 : 64 + k); }

// Where the tests look: the corners, both sides of the first band columns, and the middle.
constexpr int kXs[] = {0, 1, 7, 8, 31, 32, 33, 63, 64, 400, 767, 799};
constexpr int kYs[] = {0, 1, 299, 598, 599};
constexpr size_t kSamples = std::size(kXs) * std::size(kYs);

template <class F>
void ForSamples(F f) {
  size_t i = 0;
  for (int y : kYs)
    for (int x : kXs) f(i++, x, y);
}

// Pixel (x, y) of a screen-sized bottom-up work image.
const uint8_t* PixelOf(const PixelBuffer& b, int x, int y) { return &b[(size_t(kH - 1 - y) * kW + size_t(x)) * 3]; }
Bgr BgrOf(const PixelBuffer& b, int x, int y) {
  const uint8_t* p = PixelOf(b, x, y);
  return {p[0], p[1], p[2]};
}

bool HoldsPicture(const PixelBuffer& b, int k) {
  if (b.size() < size_t(kW) * kH * 3) return false;
  bool same = true;
  ForSamples([&](size_t, int x, int y) { same = same && BgrOf(b, x, y) == PicturePixel(k, x, y); });
  return same;
}
bool HoldsRule(const PixelBuffer& b, int k) {
  bool same = true;
  ForSamples([&](size_t, int x, int y) { same = same && *PixelOf(b, x, y) == RulePixel(k, x, y); });
  return same;
}
bool HoldsSprite(const PixelBuffer& colour, const PixelBuffer& mask, int k) {
  bool same = true;
  ForSamples([&](size_t, int x, int y) {
    same = same && BgrOf(colour, x, y) == SpritePixel(k, x, y) && *PixelOf(mask, x, y) == SpriteAlpha(k, x, y);
  });
  return same;
}
bool IsClear(const PixelBuffer& b) {
  return std::all_of(b.begin(), b.begin() + size_t(kW) * kH * 3, [](uint8_t v) { return v == 0; });
}
// The picture a work image holds, -1 for none of the archive's.
int PictureIn(const PixelBuffer& b) {
  if (b.size() < size_t(kW) * kH * 3) return -1;
  const int red = BgrOf(b, 0, 0).r;
  if (red < 10 || (red - 10) % 20 != 0 || (red - 10) / 20 >= kPictureCount) return -1;
  return HoldsPicture(b, (red - 10) / 20) ? (red - 10) / 20 : -1;
}

// The blenders' arithmetic: d + floor((s - d) x a / 256).
int Floor256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
uint8_t Ref(int d, int s, int a) { return uint8_t(std::clamp(d + Floor256((s - d) * a), 0, 255)); }
Bgr Ref(Bgr d, Bgr s, int a) { return {Ref(d.b, s.b, a), Ref(d.g, s.g, a), Ref(d.r, s.r, a)}; }

// The value of a timed effect: elapsed x float(speed / 10000), in extended precision, to float, truncated.
int32_t RefEffectValue(int64_t elapsed, int32_t speed) {
  const float rate = float(double(speed) / 10000.0);
  return int32_t(float(static_cast<long double>(elapsed) * static_cast<long double>(rate)));
}

odnkit::RgbaImage MakeImage(const std::function<std::array<uint8_t, 4>(int, int)>& rgba) {
  odnkit::RgbaImage image{kW, kH, {}};
  image.pixels.reserve(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::array<uint8_t, 4> p = rgba(x, y);
      image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    }
  return image;
}

// The generated game: ten screen pictures, three rule masks and three sprites, all 800 x 600.
void WriteGameArchives(const fs::path& folder) {
  odnkit::OdnArchiveWriter screens(odnkit::OdnOffsetMode::kRelative), rules(odnkit::OdnOffsetMode::kRelative),
      sprites(odnkit::OdnOffsetMode::kAbsolute);
  for (int k = 0; k < kPictureCount; ++k) {
    const odnkit::RgbaImage image = MakeImage([k](int x, int y) {
      const Bgr p = PicturePixel(k, x, y);
      return std::array<uint8_t, 4>{p.r, p.g, p.b, 255};
    });
    screens.AddEntry(odnkit::EncodeOdnPicture(image, odnkit::OdnPictureKind::kScreen).value());
  }
  for (int k = 0; k < 3; ++k) {
    const odnkit::RgbaImage rule = MakeImage([k](int x, int y) {
      const uint8_t v = RulePixel(k, x, y);
      return std::array<uint8_t, 4>{v, v, v, 255};
    });
    rules.AddEntry(odnkit::EncodeOdnPicture(rule, odnkit::OdnPictureKind::kMask).value());
    const odnkit::RgbaImage sprite = MakeImage([k](int x, int y) {
      const Bgr p = SpritePixel(k, x, y);
      return std::array<uint8_t, 4>{p.r, p.g, p.b, SpriteAlpha(k, x, y)};
    });
    sprites.AddEntry(odnkit::EncodeOdnPicture(sprite, odnkit::OdnPictureKind::kSprite).value());
  }
  ASSERT_TRUE(screens.WriteFile(folder / "Data00.odn"));
  ASSERT_TRUE(rules.WriteFile(folder / "Data07.odn"));
  ASSERT_TRUE(sprites.WriteFile(folder / "data01.odn"));
  odnkit::SystemIniContent ini;
  ini.title = "Pim0738";
  ASSERT_TRUE(odnkit::WriteSystemIni(folder / "System.ini", ini));
}

fs::path gGame;

class BackgroundCommandsTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    gGame = fs::temp_directory_path() / ("pim-bgcmds-" + std::to_string(::getpid()));
    fs::remove_all(gGame);
    fs::create_directories(gGame);
    WriteGameArchives(gGame);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(gGame, ec);
  }
  void SetUp() override {
    h_ = &platform::InstallHeadless();
    platform::SetGameFolder(gGame);
    fs::remove_all(gGame / "data");
    ResetAll();
    gScreenWidth = kW;
    gScreenHeight = kH;
    ASSERT_TRUE(InitFrameBuffers(1));
    gCpuFeatures = kCpuFeatureBlend;
    gScriptReady = 1;
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() { ResetForGameRun(); }

  // Runs one command through the table, as the interpreter would.
  static int Run(std::string_view name, std::initializer_list<int32_t> args) {
    ScriptCommand c;
    std::copy(args.begin(), args.end(), c.n.begin());
    const CommandHandler run = FindScriptCommand(name);
    EXPECT_NE(run, nullptr) << name;
    return run ? run(c) : -1;
  }
  void HoldCtrl(bool down) { h_->SetKey(platform::kVkControl, down); }
  static void Scribble(PixelBuffer& b, uint8_t v = 0x5A) { std::fill(b.begin(), b.end(), v); }

  platform::HeadlessBackend* h_ = nullptr;
};

// ---- the speed codes ------------------------------------------------------------------------------

TEST_F(BackgroundCommandsTest, SpeedCodesGiveTheirRates) {
  const std::pair<int32_t, int32_t> kCases[] = {{0, 0},    {1, 1593}, {2, 2800},  {3, 4500},
                                                {4, 6200}, {5, 6200}, {-1, 6200}, {1000, 6200}};
  for (auto [code, rate] : kCases) EXPECT_EQ(SpeedCodeRate(code), rate) << code;
}

// ---- SetBackGround and EraseBackGround ------------------------------------------------------------

TEST_F(BackgroundCommandsTest, SetBackGroundLoadsShowsOrFadesIn) {
  struct Case {
    int32_t code;
    int32_t mode, alpha, speed, active;
    bool waits;
  };
  // Codes outside 0..4 started a wait that nothing ended; they show at once.
  const Case kCases[] = {{0, LayerEffectShown, 255, 0, 0, false}, {1, LayerEffectFadeIn, 0, 1593, 1, true},
                         {2, LayerEffectFadeIn, 0, 2800, 1, true}, {4, LayerEffectFadeIn, 0, 6200, 1, true},
                         {5, LayerEffectShown, 255, 0, 0, false},  {-2, LayerEffectShown, 255, 0, 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    ResetLayerState();
    gScriptReady = 1;
    gJpegClips.fill(7);
    h_->Advance(100);
    EXPECT_EQ(Run("SetBackGround", {3, c.code}), CommandResultContinue);
    EXPECT_TRUE(HoldsPicture(gBackgroundImage, 3));
    EXPECT_EQ(gCurrentBackground, 3);
    EXPECT_EQ(gBackgroundMode, c.mode);
    EXPECT_EQ(gLayers[LayerBackground].alpha, c.alpha);
    EXPECT_EQ(gLayers[LayerBackground].speed, c.speed);
    EXPECT_EQ(gActiveLayer, c.active);
    EXPECT_EQ(gScriptReady, c.waits ? 0 : 1);
    if (c.waits) {
      EXPECT_EQ(gLayerEffectStart, int64_t(platform::TimeMs()));
    }
    EXPECT_TRUE(std::all_of(gJpegClips.begin(), gJpegClips.end(), [](uint8_t v) { return v == 0; }));
  }
}

TEST_F(BackgroundCommandsTest, SetBackGroundSkipsTheLoadOfTheCurrentPictureExceptPicture8) {
  for (int picture : {4, 8}) {
    SCOPED_TRACE(picture);
    Run("SetBackGround", {picture, 0});
    ASSERT_TRUE(HoldsPicture(gBackgroundImage, picture));
    Scribble(gBackgroundImage);
    Run("SetBackGround", {picture, 0});
    // The title return leaves 8 current with another picture on screen, so 8 is read again.
    EXPECT_EQ(HoldsPicture(gBackgroundImage, picture), picture == 8);
  }
  Run("SetBackGround", {5, 0});
  EXPECT_TRUE(HoldsPicture(gBackgroundImage, 5));
}

TEST_F(BackgroundCommandsTest, EraseBackGroundFadesOutOrClearsAtOnce) {
  Run("SetBackGround", {2, 0});
  EXPECT_EQ(Run("EraseBackGround", {0}), CommandResultContinue);
  EXPECT_EQ(gCurrentBackground, 0);
  EXPECT_EQ(gBackgroundMode, 0);
  EXPECT_EQ(gLayers[LayerBackground].alpha, 0);
  EXPECT_EQ(gActiveLayer, 0);
  Run("SetBackGround", {2, 0});
  EXPECT_EQ(Run("EraseBackGround", {3}), CommandResultContinue);
  EXPECT_EQ(gBackgroundMode, LayerEffectFadeOut);
  EXPECT_EQ(gLayers[LayerBackground].alpha, 255);
  EXPECT_EQ(gLayers[LayerBackground].speed, 4500);
  EXPECT_EQ(gActiveLayer, LayerBackground);
  EXPECT_EQ(gScriptReady, 0);
}

// ---- ChangeBackGround over speed x wipe x input --------------------------------------------------

enum class Input { None, Ctrl, Skip };

struct ChangeWant {
  int32_t flags, alpha, speed;
  std::array<int32_t, 6> values;
  int32_t wipeStyle;
  bool stampNow;  // else the stamp is 0
};

// What the command leaves, written out from its rules: the record's values start at 77 and the wipe
// style at 9, so a value the command should not touch shows.
ChangeWant ExpectedChange(int32_t code, int32_t wipe, Input input) {
  constexpr std::array<int32_t, 6> kUntouched{77, 77, 77, 77, 77, 77};
  const ChangeWant atOnce{LayerEffectCrossFade, 255, 255, kUntouched, 9, false};
  if (code < 1 || code > 4) return atOnce;
  const int32_t rate = SpeedCodeRate(code);
  const ChangeWant crossFade{LayerEffectCrossFade, 0, rate, kUntouched, 9, true};
  if (wipe == 0 || input != Input::None) return crossFade;
  const int32_t shift = std::max(3 - code, 0);
  if (wipe == 1) return {LayerEffectBandWipe, 255, shift, {0, 0, 32, 0, 0, kH}, 1, true};
  if (wipe == 2) return {LayerEffectBandWipe, 255, shift, {0, 0, 0, 32, 0, 0}, 2, true};
  if (wipe == 3) return atOnce;
  return crossFade;
}

TEST_F(BackgroundCommandsTest, ChangeBackGroundOverSpeedWipeAndInput) {
  for (int32_t code : {0, 1, 3, 4, 7, -1}) {
    for (int32_t wipe : {0, 1, 2, 3, 9}) {
      for (Input input : {Input::None, Input::Ctrl, Input::Skip}) {
        SCOPED_TRACE("code " + std::to_string(code) + " wipe " + std::to_string(wipe) + " input " +
                     std::to_string(int(input)));
        ResetLayerState();
        LayerState& change = gLayers[LayerBackgroundChange];
        for (SharedInt32* v : {&change.value0, &change.value1, &change.value2, &change.value3, &change.value4,
                               &change.value5})
          *v = 77;
        change.alpha = 99;
        gWipeStyle = 9;
        gScriptReady = 1;
        Scribble(gTransitionMask);
        gJpegClips.fill(3);
        HoldCtrl(input == Input::Ctrl);
        gSkipMode = input == Input::Skip;
        h_->Advance(33);
        EXPECT_EQ(Run("ChangeBackGround", {6, code, wipe}), CommandResultContinue);
        const ChangeWant want = ExpectedChange(code, wipe, input);
        EXPECT_EQ(change.flags, want.flags);
        EXPECT_EQ(change.alpha, want.alpha);
        EXPECT_EQ(change.speed, want.speed);
        const std::array<int32_t, 6> values{change.value0, change.value1, change.value2,
                                            change.value3, change.value4, change.value5};
        EXPECT_EQ(values, want.values);
        EXPECT_EQ(gWipeStyle, want.wipeStyle);
        EXPECT_EQ(gLayerEffectStart, want.stampNow ? int64_t(platform::TimeMs()) : 0);
        EXPECT_EQ(gActiveLayer, LayerBackgroundChange);
        EXPECT_EQ(gScriptReady, 0);
        EXPECT_EQ(gCurrentBackground, 6);
        EXPECT_TRUE(HoldsPicture(gTransitionImage, 6));
        EXPECT_TRUE(IsClear(gTransitionMask));
        EXPECT_EQ(gJpegClips[0], 0);
      }
    }
  }
  HoldCtrl(false);
}

// Whatever the code and the wipe, the change ends: by its own steps, or by a click.
TEST_F(BackgroundCommandsTest, EveryChangeEndsWithThePictureInTheBackground) {
  for (int32_t code : {0, 1, 2, 3, 4, 9}) {
    for (int32_t wipe : {0, 1, 2, 3, 9}) {
      SCOPED_TRACE("code " + std::to_string(code) + " wipe " + std::to_string(wipe));
      ResetLayerState();
      gScriptReady = 1;
      Run("ChangeBackGround", {7, code, wipe});
      int steps = 0;
      while (gActiveLayer != 0 && steps < 200) {
        h_->Advance(33);
        UpdateLayerEffect();
        ++steps;
      }
      EXPECT_LT(steps, 200);
      EXPECT_EQ(gScriptReady, 1);
      EXPECT_EQ(gLayers[LayerBackgroundChange].flags, 0);
      EXPECT_TRUE(HoldsPicture(gBackgroundImage, 7));
    }
  }
}

// ---- rule-mask commands ----------------------------------------------------------------------------

enum class Shortcut { None, Ctrl, Skip, EffectsOff };

TEST_F(BackgroundCommandsTest, EffectBackGroundKindsAndWhatShortensThem) {
  const int32_t kFlags[] = {0x2, 0x4, 0x12, 0x14, 0x8};
  for (int32_t kind : {0, 1, 2, 3, 4, 5, -1}) {
    for (int32_t step : {10, 0}) {
      for (Shortcut by : {Shortcut::None, Shortcut::Ctrl, Shortcut::Skip, Shortcut::EffectsOff}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " step " + std::to_string(step) + " by " +
                     std::to_string(int(by)));
        ResetLayerState();
        gScriptReady = 1;
        Scribble(gTransitionMask);
        Scribble(gBackgroundImage);
        HoldCtrl(by == Shortcut::Ctrl);
        gSkipMode = by == Shortcut::Skip;
        gOptEffectsOff = by == Shortcut::EffectsOff;
        // Ctrl does not shorten kinds 3 and 4. An unknown kind, or a step that never moves in a kind
        // that no click ends (2 and 3), would never end; kinds 0 and 1 with such a step wait for a click.
        const bool atOnce = by == Shortcut::Skip || by == Shortcut::EffectsOff || (by == Shortcut::Ctrl && kind < 3) ||
                            kind < 0 || kind > 4 || (step == 0 && (kind == 2 || kind == 3));
        const int result = Run("EffectBackGround", {5, 2, step, kind});
        EXPECT_EQ(gCurrentBackground, 5);
        EXPECT_TRUE(HoldsPicture(gTransitionImage, 5));
        const LayerState& wipe = gLayers[LayerRuleWipe];
        if (atOnce) {
          EXPECT_EQ(result, CommandResultContinue);
          EXPECT_TRUE(HoldsPicture(gBackgroundImage, 5));
          EXPECT_EQ(wipe.flags, 0);
          EXPECT_EQ(gActiveLayer, 0);
          EXPECT_EQ(gScriptReady, 1);
        } else {
          EXPECT_EQ(result, CommandResultYield);
          EXPECT_FALSE(HoldsPicture(gBackgroundImage, 5));
          EXPECT_EQ(wipe.flags, kFlags[kind]);
          EXPECT_EQ(wipe.alpha, 255);
          EXPECT_EQ(wipe.speed, step);
          EXPECT_TRUE(HoldsRule(gRuleMask, 2));
          EXPECT_TRUE(IsClear(gTransitionMask));
          EXPECT_EQ(gActiveLayer, LayerRuleWipe);
          EXPECT_EQ(gScriptReady, 0);
        }
      }
    }
  }
  HoldCtrl(false);
}

// A rule transition of kind 0 or 1 whose step does not move stands, the old picture on screen, until
// the player clicks; the click ends it with the new picture.
TEST_F(BackgroundCommandsTest, ARuleTransitionThatDoesNotMoveStandsUntilAClick) {
  for (const char* command : {"EffectBackGround", "EffectBGRandam"}) {
    for (int32_t kind : {0, 1}) {
      for (int32_t step : {0, -4}) {
        SCOPED_TRACE(std::string(command) + " kind " + std::to_string(kind) + " step " + std::to_string(step));
        ResetLayerState();
        gScriptReady = 1;
        Scribble(gBackgroundImage);
        const bool random = std::string(command) == "EffectBGRandam";
        ResetGameVariables();
        gFlags[30] = 1;  // the one candidate of the random pick: picture 5
        const int result = random ? Run(command, {1, 5, 30, 1, 2, kind, step}) : Run(command, {5, 2, step, kind});
        EXPECT_EQ(result, CommandResultYield);
        for (int tick = 0; tick < 60; ++tick) UpdateLayerEffect();
        EXPECT_EQ(gActiveLayer, LayerRuleWipe);
        EXPECT_EQ(gScriptReady, 0);
        EXPECT_FALSE(HoldsPicture(gBackgroundImage, 5));
        EXPECT_TRUE(FinishLayerEffect());
        EXPECT_TRUE(HoldsPicture(gBackgroundImage, 5));
        EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0);
        EXPECT_EQ(gActiveLayer, 0);
        EXPECT_EQ(gScriptReady, 1);
      }
    }
  }
  ResetGameVariables();
}

TEST_F(BackgroundCommandsTest, EffectFadeOutAndInKinds) {
  const int32_t kOut[] = {0x2, 0x4, 0x12, 0x14, 0x8};
  const int32_t kIn[] = {0x200, 0x400, 0x1200, 0x1400, 0x800};
  for (int32_t kind : {0, 2, 3, 4, 6}) {
    for (Shortcut by : {Shortcut::None, Shortcut::Ctrl, Shortcut::Skip, Shortcut::EffectsOff}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " by " + std::to_string(int(by)));
      ResetLayerState();
      gScriptReady = 1;
      HoldCtrl(by == Shortcut::Ctrl);
      gSkipMode = by == Shortcut::Skip;
      gOptEffectsOff = by == Shortcut::EffectsOff;
      const bool unknown = kind > 4;
      const bool outAtOnce = by == Shortcut::Skip || by == Shortcut::EffectsOff ||
                             (by == Shortcut::Ctrl && kind < 3) || unknown;
      Scribble(gTransitionMask);
      const int out = Run("EffectFadeOut", {4, 1, 20, kind});
      EXPECT_TRUE(HoldsPicture(gTransitionImage, 4));
      EXPECT_TRUE(IsClear(gTransitionMask));
      if (outAtOnce) {
        EXPECT_EQ(out, CommandResultContinue);
        EXPECT_EQ(gFadeKind, LayerEffectShown);
        EXPECT_EQ(gFadeAlpha, 255);
        EXPECT_EQ(gLayers[LayerFade].image, 0);
        EXPECT_EQ(gFadeMask.flags, 0);
        EXPECT_EQ(gScriptReady, 1);
      } else {
        EXPECT_EQ(out, CommandResultYield);
        EXPECT_EQ(gFadeMask.flags, kOut[kind]);
        EXPECT_EQ(gFadeMask.alpha, 255);
        EXPECT_EQ(gFadeMask.speed, 20);
        EXPECT_EQ(gLayers[LayerFade].image, 4);
        EXPECT_TRUE(HoldsRule(gRuleMask, 1));
        EXPECT_EQ(gActiveLayer, LayerFade);
        EXPECT_EQ(gScriptReady, 0);
        // As the rule fade leaves it at its end.
        gFadeMask.flags = 0;
        gFadeKind = LayerEffectShown;
        gFadeAlpha = 255;
        gActiveLayer = 0;
        gScriptReady = 1;
      }
      // The fade-in: skip mode shortens every kind here too, Ctrl only kinds 0 to 2.
      gLayers[LayerFade].image = 4;
      const bool inAtOnce = by != Shortcut::None && !(by == Shortcut::Ctrl && kind >= 3 && !unknown);
      const int in = Run("EffectFadeIn", {2, 20, kind});
      EXPECT_EQ(gFadeKind, 0);
      EXPECT_EQ(gLayers[LayerFade].image, 0);
      if (inAtOnce || unknown) {
        EXPECT_EQ(in, CommandResultContinue);
        EXPECT_EQ(gFadeAlpha, 0);
        EXPECT_EQ(gFadeMask.flags, 0);
        EXPECT_EQ(gScriptReady, 1);
      } else {
        EXPECT_EQ(in, CommandResultYield);
        EXPECT_EQ(gFadeMask.flags, kIn[kind]);
        EXPECT_EQ(gFadeMask.alpha, 0);
        EXPECT_TRUE(HoldsRule(gRuleMask, 2));
        EXPECT_EQ(gActiveLayer, LayerFade);
        EXPECT_EQ(gScriptReady, 0);
      }
    }
  }
  HoldCtrl(false);
}

// ---- random pictures ----------------------------------------------------------------------------------

// A seed whose first draw is the largest, 32767.
uint32_t SeedOfLargestDraw() {
  for (uint32_t seed = 0;; ++seed) {
    platform::SeedRandom(seed);
    if (platform::Rand() == 32767) {
      platform::SeedRandom(seed);
      return seed;
    }
  }
}

TEST_F(BackgroundCommandsTest, SetBGRandamFromTheRangeNeverTheCurrentPicture) {
  std::array<int, kPictureCount> picked{};
  for (uint32_t seed = 0; seed < 300; ++seed) {
    ResetLayerState();
    gCurrentBackground = 3;
    // Seeds far apart: the first draws of nearby small seeds are all small.
    platform::SeedRandom(seed * 0x9E3779B9u);
    ASSERT_EQ(Run("SetBGRandam", {0, 2, 0, 3, 2}), CommandResultYield);
    const int32_t pick = gCurrentBackground;
    ASSERT_TRUE(pick == 2 || pick == 4) << pick;
    ++picked[size_t(pick)];
    EXPECT_TRUE(HoldsPicture(gTransitionImage, pick));
    EXPECT_EQ(gLayers[LayerBackgroundChange].flags, LayerEffectCrossFade);
    EXPECT_EQ(gLayers[LayerBackgroundChange].speed, 2800);
    EXPECT_EQ(gActiveLayer, LayerBackgroundChange);
  }
  EXPECT_GT(picked[2], 0);
  EXPECT_GT(picked[4], 0);
  // The largest draw gave r = n, one past the range: it is the last picture now.
  ResetLayerState();
  SeedOfLargestDraw();
  EXPECT_EQ(Run("SetBGRandam", {0, 2, 0, 3, 0}), CommandResultContinue);
  EXPECT_EQ(gCurrentBackground, 4);
  EXPECT_EQ(gLayers[LayerBackgroundChange].alpha, 255);
  EXPECT_EQ(gLayerEffectStart, 0);
}

TEST_F(BackgroundCommandsTest, SetBGRandamFromFlagsTakesUnlockedPicturesOnly) {
  struct Case {
    const char* name;
    int32_t source, index, count;
    std::function<void()> unlock;
    std::vector<int32_t> picks;  // empty: nothing happens
  };
  const Case kCases[] = {
      {"one flag, even the current picture", 1, 10, 5, [] { gFlags[12] = 1; }, {3}},
      {"two flags", 1, 10, 5, [] { gFlags[11] = gFlags[14] = 1; }, {2, 5}},
      {"page B", 3, 500, 4, [] { gOmakeFlags[1][503] = 1; }, {4}},
      {"past the page's end reads clear", 4, 1022, 5, [] { gOmakeFlags[2][1023] = 1; }, {2}},
      {"before the table reads clear", 1, -2, 4, [] { gFlags[1] = 1; }, {4}},
      {"nothing unlocked", 2, 0, 6, [] {}, {}},
      {"no such source", 7, 0, 6, [] { gFlags[0] = 1; }, {}},
      {"no candidates", 1, 0, 0, [] { gFlags[0] = 1; }, {}},
      {"a negative count", 0, 0, -4, [] {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (uint32_t seed = 0; seed < 40; ++seed) {
      ResetLayerState();
      ResetGameVariables();
      gScriptReady = 1;
      gCurrentBackground = 3;
      c.unlock();
      platform::SeedRandom(seed * 0x9E3779B9u);
      const int result = Run("SetBGRandam", {c.source, 1, c.index, c.count, 3});
      if (c.picks.empty()) {
        EXPECT_EQ(result, CommandResultYield);
        EXPECT_EQ(gCurrentBackground, 3);
        EXPECT_EQ(gActiveLayer, 0);
        EXPECT_EQ(gScriptReady, 1);
        continue;
      }
      EXPECT_NE(std::find(c.picks.begin(), c.picks.end(), int32_t(gCurrentBackground)), c.picks.end())
          << gCurrentBackground;
      EXPECT_EQ(gScriptReady, 0);
    }
  }
}

TEST_F(BackgroundCommandsTest, EffectBGRandamPicksBeforeItStartsTheTransition) {
  gFlags[20] = 1;
  Scribble(gTransitionImage);
  EXPECT_EQ(Run("EffectBGRandam", {1, 0, 30, 5, 1, 1, 8}), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(Run("EffectBGRandam", {1, 0, 18, 5, 1, 1, 8}), CommandResultYield);
  EXPECT_EQ(gCurrentBackground, 2);
  EXPECT_TRUE(HoldsPicture(gTransitionImage, 2));
  EXPECT_TRUE(HoldsRule(gRuleMask, 1));
  EXPECT_EQ(gLayers[LayerRuleWipe].flags, 0x4);
  EXPECT_EQ(gLayers[LayerRuleWipe].speed, 8);
  EXPECT_EQ(gActiveLayer, LayerRuleWipe);
  EXPECT_EQ(gScriptReady, 0);
}

// ---- slideshows ------------------------------------------------------------------------------------------

TEST_F(BackgroundCommandsTest, CrossFadeSlideshowsStartFromTheCurrentBackground) {
  struct Case {
    const char* name;
    int32_t flags, code, speed;
  };
  const Case kCases[] = {{"ScreenBackGround", 0x2, 2, 2800},
                         {"ScreenBackGround", 0x2, 0, -1},
                         {"ScreenBackGroundRnd", 0x20, 9, 6200}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.code));
    ResetLayerState();
    gScreenLayerOn = 0;
    Run("SetBackGround", {2, 0});
    Scribble(gCharImage0);
    h_->Advance(50);
    EXPECT_EQ(Run(c.name, {2, 3, 99, 500, c.code}), CommandResultYield);
    const LayerState& show = gLayers[LayerSlideshow];
    EXPECT_EQ(show.flags, c.flags);
    EXPECT_EQ(show.image, 2);
    EXPECT_EQ(show.value0, 3);
    EXPECT_EQ(show.value1, 0);
    EXPECT_EQ(show.value2, 1);  // the base picture is on screen already
    EXPECT_EQ(show.value3, 0);
    EXPECT_EQ(show.value4, 2500);
    EXPECT_EQ(show.value5, int32_t(platform::TimeMs()));
    EXPECT_EQ(show.speed, c.speed);
    EXPECT_TRUE(HoldsPicture(gCharImage0, 2));
    EXPECT_EQ(gScreenLayerOn, 1);
  }
  // Another base is not on screen; a show of no pictures is refused.
  Run("ScreenBackGround", {5, 2, 0, 0, 1});
  EXPECT_EQ(gLayers[LayerSlideshow].value2, 0);
  ResetLayerState();
  gScreenLayerOn = 0;
  EXPECT_EQ(Run("ScreenBackGround", {5, 0, 0, 0, 1}), CommandResultYield);
  EXPECT_EQ(gLayers[LayerSlideshow].flags, 0);
  EXPECT_EQ(gScreenLayerOn, 0);
}

TEST_F(BackgroundCommandsTest, ScreenMaskBackGroundTurnsAShowIntoTheRuleKind) {
  Run("SetBackGround", {4, 0});
  gLayers[LayerSlideshow].value5 = 1234;
  Scribble(gCharImage0);
  Scribble(gCharMask0);
  EXPECT_EQ(Run("ScreenMaskBackGround", {4, 3, 1, 700, 1, 0}), CommandResultYield);
  const LayerState& show = gLayers[LayerSlideshow];
  EXPECT_EQ(show.flags, 0x14);
  EXPECT_EQ(show.alpha, 255);
  EXPECT_EQ(show.value1, 1);
  EXPECT_EQ(show.value2, 1);
  EXPECT_EQ(show.value4, 2700);
  EXPECT_EQ(show.value5, 1234);  // its clock is not restarted
  EXPECT_EQ(show.speed, 1);      // a step of 0 would never move the wipe
  EXPECT_TRUE(HoldsRule(gRuleMask, 1));
  EXPECT_TRUE(HoldsPicture(gCharImage0, 4));
  EXPECT_TRUE(IsClear(gCharMask0));
  EXPECT_EQ(gScreenLayerOn, 0);  // it starts no show
  Run("ScreenMaskBackGround", {4, 3, 0, 700, 0, 12});
  EXPECT_EQ(show.flags, 0x4);
  EXPECT_EQ(show.speed, 12);
}

TEST_F(BackgroundCommandsTest, UnlockSlideshowsNeedTheirUnlockedPictures) {
  struct Case {
    const char* name;
    int32_t page, index, count;
    std::vector<int> unlocked;  // indexes of the page
    int result;
    int32_t flags;
  };
  const Case kCases[] = {
      {"ScreenMaskBackGroundEx", 1, 10, 4, {}, CommandResultContinue, 0},
      {"ScreenMaskBackGroundEx", 1, 10, 4, {14}, CommandResultContinue, 0},  // past the range
      {"ScreenMaskBackGroundEx", 1, 10, 4, {12}, CommandResultYield, 0x100},
      {"ScreenMaskBackGroundEx", 1, 10, 0, {10}, CommandResultContinue, 0},
      {"ScreenMaskBackGroundEx", 3, 10, 4, {12}, CommandResultContinue, 0},  // no such page
      {"ScreenMaskBackGroundRnd", 0, 10, 4, {12}, CommandResultContinue, 0},
      {"ScreenMaskBackGroundRnd", 0, 10, 4, {10, 13}, CommandResultYield, 0x200},
      {"ScreenMaskBackGroundRnd", 2, 1020, 10, {1021, 1023}, CommandResultYield, 0x200},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.count) + " unlocked " +
                 std::to_string(c.unlocked.size()));
    ResetLayerState();
    ResetGameVariables();
    gScreenLayerOn = 0;
    for (int i : c.unlocked) gOmakeFlags[size_t(std::clamp(c.page, 0, 2))][size_t(i)] = 1;
    EXPECT_EQ(Run(c.name, {3, c.count, c.page, c.index, 2, 0, 1, 5}), c.result);
    const LayerState& show = gLayers[LayerSlideshow];
    EXPECT_EQ(show.flags, c.flags == 0 ? 0 : c.flags | 0x10);
    EXPECT_EQ(gScreenLayerOn, c.flags == 0 ? 0 : 1);
    if (c.flags == 0) continue;
    EXPECT_EQ(show.value1, c.page);
    EXPECT_EQ(show.value3, c.index);
    EXPECT_EQ(show.value4, 1);  // an interval of 0 would load a picture every tick
    EXPECT_EQ(show.value5, 0);
    EXPECT_EQ(show.speed, 5);
    EXPECT_TRUE(HoldsRule(gRuleMask, 2));
  }
}

TEST_F(BackgroundCommandsTest, StopScreenAndEraseScreen) {
  Run("ScreenBackGround", {1, 3, 0, 100, 2});
  gLayers[LayerObjectAnime].flags = 1;
  EXPECT_EQ(Run("StopScreen", {}), CommandResultYield);
  EXPECT_EQ(gScreenLayerOn, 0);
  EXPECT_EQ(gLayers[LayerSlideshow].flags, 2);
  gScreenLayerOn = 1;
  EXPECT_EQ(Run("EraseScreen", {}), CommandResultYield);
  EXPECT_EQ(gLayers[LayerSlideshow].flags, 0);
  EXPECT_EQ(gLayers[LayerObjectAnime].flags, 0);
  EXPECT_EQ(gScreenLayerOn, 1);
}

// ---- scroll -------------------------------------------------------------------------------------------------

TEST_F(BackgroundCommandsTest, ScrollBackGroundGeometryOrAtOnce) {
  struct Case {
    int32_t direction, pixels;
    bool skip;
    std::array<int32_t, 5> values;  // value0 .. value4 of the change layer; 77 untouched
    bool atOnce;
  };
  const Case kCases[] = {
      {0, 16, false, {800, 0, 0, 0, 0}, false},   {1, 16, false, {0, 0, 800, 0, 0}, false},
      {2, 25, false, {0, 0, 0, 600, 77}, false},  {3, 25, false, {0, 600, 0, 0, 77}, false},
      {4, 16, false, {}, true},                    {-1, 16, false, {}, true},
      {0, 0, false, {}, true},                     {1, -8, false, {}, true},
      {0, 16, true, {}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("direction " + std::to_string(c.direction) + " pixels " + std::to_string(c.pixels));
    ResetLayerState();
    gBackgroundMode = LayerEffectShown;
    gScriptReady = 1;
    gSkipMode = c.skip;
    LayerState& change = gLayers[LayerBackgroundChange];
    for (SharedInt32* v : {&change.value0, &change.value1, &change.value2, &change.value3, &change.value4}) *v = 77;
    const int result = Run("ScrollBackGround", {6, c.direction, c.pixels});
    EXPECT_EQ(gCurrentBackground, 6);
    if (c.atOnce) {
      EXPECT_EQ(result, CommandResultContinue);
      EXPECT_TRUE(HoldsPicture(gBackgroundImage, 6));
      EXPECT_EQ(gBackgroundMode, LayerEffectShown);
      EXPECT_EQ(gActiveLayer, 0);
      EXPECT_EQ(gScriptReady, 1);
      continue;
    }
    EXPECT_EQ(result, CommandResultYield);
    EXPECT_TRUE(HoldsPicture(gTransitionImage, 6));
    EXPECT_EQ(gBackgroundMode, LayerEffectScroll);
    EXPECT_EQ(change.alpha, c.direction + 1);
    EXPECT_EQ(change.speed, c.pixels);
    const std::array<int32_t, 5> values{change.value0, change.value1, change.value2, change.value3, change.value4};
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(gActiveLayer, LayerBackground);
    EXPECT_EQ(gScriptReady, 0);
  }
}

// The scroll's geometry is the 800 x 600 one on the 640 x 480 layout too.
TEST_F(BackgroundCommandsTest, ScrollBackGroundKeepsItsGeometryOnThe640Layout) {
  const std::pair<int32_t, std::array<int32_t, 4>> kCases[] = {
      {0, {800, 0, 0, 0}}, {1, {0, 0, 800, 0}}, {2, {0, 0, 0, 600}}, {3, {0, 600, 0, 0}}};
  gScreenWidth = 640;
  gScreenHeight = 480;
  for (const auto& [direction, want] : kCases) {
    SCOPED_TRACE(direction);
    ResetLayerState();
    gScriptReady = 1;
    EXPECT_EQ(Run("ScrollBackGround", {6, direction, 16}), CommandResultYield);
    const LayerState& change = gLayers[LayerBackgroundChange];
    EXPECT_EQ((std::array<int32_t, 4>{change.value0, change.value1, change.value2, change.value3}), want);
  }
}

// ---- full-screen fades ----------------------------------------------------------------------------------------

TEST_F(BackgroundCommandsTest, FadeOutAndInRoundTrip) {
  EXPECT_EQ(Run("FadeIN", {2}), CommandResultContinue);  // nothing covers the screen: it goes on
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(gActiveLayer, 0);
  for (int32_t style : {0, 1, 2}) {
    SCOPED_TRACE(style);
    EXPECT_EQ(Run("FadeOUT", {3, 2, style, 0}), CommandResultContinue);
    EXPECT_TRUE(HoldsPicture(gTransitionImage, 3));
    // The band styles have no settled look: they run the plain fade.
    EXPECT_EQ(gFadeKind, LayerEffectFadeIn);
    EXPECT_EQ(gFadeAlpha, 0);
    EXPECT_EQ(gFadeSpeed, 2800);
    EXPECT_EQ(gLayers[LayerFade].image, 0);
    EXPECT_EQ(gActiveLayer, LayerFade);
    EXPECT_EQ(gScriptReady, 0);
    EXPECT_TRUE(FinishLayerEffect());
    EXPECT_EQ(gFadeAlpha, 255);
    // Covered already: a second fade-out changes nothing.
    Scribble(gTransitionImage);
    EXPECT_EQ(Run("FadeOUT", {5, 0, 0, 0}), CommandResultContinue);
    EXPECT_FALSE(HoldsPicture(gTransitionImage, 5));
    EXPECT_EQ(Run("FadeIN", {3}), CommandResultContinue);
    EXPECT_EQ(gFadeKind, LayerEffectFadeOut);
    EXPECT_EQ(gFadeAlpha, 255);
    EXPECT_EQ(gFadeSpeed, 4500);
    EXPECT_EQ(gActiveLayer, LayerFade);
    EXPECT_TRUE(FinishLayerEffect());
    EXPECT_EQ(gFadeKind, 0);
    EXPECT_EQ(gFadeAlpha, 0);
  }
  // At once, from a sprite, which covers through its mask.
  EXPECT_EQ(Run("FadeOUT", {1, 0, 0, 1}), CommandResultContinue);
  EXPECT_TRUE(HoldsSprite(gTransitionImage, gTransitionMask, 1));
  EXPECT_EQ(gLayers[LayerFade].image, 1);
  EXPECT_EQ(gFadeKind, LayerEffectShown);
  EXPECT_EQ(gFadeAlpha, 255);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
  EXPECT_EQ(Run("FadeIN", {0}), CommandResultContinue);
  EXPECT_EQ(gFadeKind, 0);
  EXPECT_EQ(gFadeAlpha, 0);
}

// ---- screen effects and the parts sheet ---------------------------------------------------------------------

TEST_F(BackgroundCommandsTest, SetEffectKindsAmplitudesAndCtrl) {
  struct Case {
    int32_t effect, amplitude;
    Input input;
    uint8_t forbidden;
    int32_t flags, value0;
    bool runs;
  };
  const Case kCases[] = {
      {0, 0, Input::None, 0, 0x1000000, 4, true},  {1, 1, Input::None, 0, 0x2000000, 8, true},
      {2, 2, Input::None, 0, 0x4000000, 16, true}, {3, 3, Input::None, 0, 0x8000000, 0, true},
      {0, 1, Input::Ctrl, 0, 0, 8, false},         {0, 1, Input::Skip, 0, 0, 8, false},
      {2, 0, Input::Ctrl, 1, 0x4000000, 4, true},  {2, 0, Input::Skip, 1, 0x4000000, 4, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("effect " + std::to_string(c.effect) + " input " + std::to_string(int(c.input)));
    ResetLayerState();
    gLayers[LayerScreenEffect].image = 5;
    gScriptReady = 1;
    HoldCtrl(c.input == Input::Ctrl);
    gSkipMode = c.input == Input::Skip;
    gSkipForbidden = c.forbidden;
    h_->Advance(10);
    EXPECT_EQ(Run("SetEffect", {c.effect, c.amplitude, 700}), CommandResultContinue);
    const LayerState& fx = gLayers[LayerScreenEffect];
    EXPECT_EQ(fx.flags, c.flags);
    EXPECT_EQ(fx.value0, c.value0);
    EXPECT_EQ(fx.value1, 700);
    EXPECT_EQ(fx.alpha, int32_t(platform::TimeMs()));
    EXPECT_EQ(fx.image, 0);
    EXPECT_EQ(gActiveLayer, c.runs ? LayerScreenEffect : 0);
    EXPECT_EQ(gScriptReady, c.runs ? 0 : 1);
  }
  HoldCtrl(false);
  gSkipMode = 0;
  // An effect without a bit would start a wait nothing ends: nothing happens.
  ResetLayerState();
  gScriptReady = 1;
  gLayers[LayerScreenEffect].image = 5;
  EXPECT_EQ(Run("SetEffect", {4, 0, 700}), CommandResultContinue);
  EXPECT_EQ(gLayers[LayerScreenEffect].image, 5);
  EXPECT_EQ(gActiveLayer, 0);
  EXPECT_EQ(gScriptReady, 1);
}

TEST_F(BackgroundCommandsTest, SetBufferKeepsSheetOneAndReloadsTheOthers) {
  for (int32_t sheet : {1, 2}) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(Run("SetBuffer", {sheet}), CommandResultContinue);
    EXPECT_EQ(gLayers[LayerBackgroundChange].image, sheet);
    EXPECT_TRUE(HoldsSprite(gPartsImage, gPartsMask, sheet));
    Scribble(gPartsImage);
    Run("SetBuffer", {sheet});
    EXPECT_EQ(HoldsSprite(gPartsImage, gPartsMask, sheet), sheet != 1);
  }
}

// ---- the whole engine on the generated game, checked on its composed frames -----------------------------------

// What one composed frame was made from, read between frames.
struct Composed {
  int32_t backgroundMode = 0, backgroundAlpha = 0;
  int background = -1;  // the picture gBackgroundImage holds
  int32_t changeFlags = 0, changeAlpha = 0;
  int transition = -1;  // the picture gTransitionImage holds
  std::array<bool, kSamples> masked{};  // gTransitionMask at the samples, as full (true) or clear
  int32_t slideFlags = 0, slideAlpha = 0;
  int slide = -1;  // the picture gCharImage0 holds
  int32_t fadeKind = 0, fadeAlpha = 0, fadeImage = 0;
};

Composed ReadComposed() {
  Composed s;
  s.backgroundMode = gBackgroundMode;
  s.backgroundAlpha = gLayers[LayerBackground].alpha;
  s.background = PictureIn(gBackgroundImage);
  s.changeFlags = gLayers[LayerBackgroundChange].flags;
  s.changeAlpha = gLayers[LayerBackgroundChange].alpha;
  s.transition = PictureIn(gTransitionImage);
  ForSamples([&](size_t i, int x, int y) { s.masked[i] = *PixelOf(gTransitionMask, x, y) == 255; });
  s.slideFlags = gLayers[LayerSlideshow].flags;
  s.slideAlpha = gLayers[LayerSlideshow].alpha;
  s.slide = PictureIn(gCharImage0);
  s.fadeKind = gFadeKind;
  s.fadeAlpha = gFadeAlpha;
  s.fadeImage = gLayers[LayerFade].image;
  return s;
}

// The frame at the samples as the blend formula makes it, kept in step with the engine one composed
// frame at a time (the frame buffer is not cleared between frames, so each frame starts from the last).
class FrameModel {
 public:
  // False when a layer the frame draws holds no known picture.
  bool Step(const Composed& s) {
    bool known = true;
    auto blend = [&](int picture, int alpha, const bool* only) {
      if (alpha == 0) return;  // d + floor((s - d) x 0 / 256) = d, whatever the picture holds
      if (picture < 0) {
        known = false;
        return;
      }
      ForSamples([&](size_t i, int x, int y) {
        const Bgr source = PicturePixel(picture, x, y);
        // The masked blend takes the mask's level first: a full mask is a blend at 255 inside.
        if (!only)
          v_[i] = Ref(v_[i], source, alpha);
        else if (only[i])
          v_[i] = Ref(v_[i], Ref(v_[i], source, 255), alpha);
      });
    };
    if (s.backgroundMode != 0) blend(s.background, s.backgroundAlpha, nullptr);
    if (s.slideFlags & (0x2 | 0x20)) blend(s.slide, s.slideAlpha, nullptr);
    if (s.changeFlags & (0x1 | 0x8)) blend(s.transition, s.changeAlpha, nullptr);
    // Through a mask that is full or clear, as the band wipe's is.
    if (s.changeFlags & 0x10) blend(s.transition, s.changeAlpha, s.masked.data());
    if (s.fadeKind != 0 && s.fadeImage == 0) blend(s.transition, s.fadeAlpha, nullptr);
    return known;
  }
  // The first sample where the frame differs, or "" when it equals the model.
  std::string Mismatch(const platform::KeptFrame& frame) const {
    std::string out;
    ForSamples([&](size_t i, int x, int y) {
      const uint8_t* p = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
      const Bgr got{p[0], p[1], p[2]};
      if (out.empty() && !(got == v_[i]))
        out = "at " + std::to_string(x) + "," + std::to_string(y) + " frame " + std::to_string(got.b) + "/" +
              std::to_string(got.g) + "/" + std::to_string(got.r) + " want " + std::to_string(v_[i].b) + "/" +
              std::to_string(v_[i].g) + "/" + std::to_string(v_[i].r);
    });
    return out;
  }
  Bgr At(size_t i) const { return v_[i]; }

 private:
  std::array<Bgr, kSamples> v_{};
};

// A run of the engine on the generated game with `source` as its system scripts. The stub command
// Mark(n) records when it ran and returns Continue; Quit() ends the run. `onFrame` sees each composed
// frame with what it was composed from, the time of the tick that made it and the frame number.
class BackgroundEngineTest : public BackgroundCommandsTest {
 public:
  void SetUp() override {
    BackgroundCommandsTest::SetUp();
    ResetFrameBuffers();  // the engine makes its own
  }

  struct Marked {
    int32_t n;
    uint32_t time;
  };

  void RunGame(const std::string& source,
               const std::function<void(const Composed&, uint32_t tickTime, int frame)>& onFrame) {
    const std::optional<std::vector<uint8_t>> bank = odnkit::CompileScriptBank(source);
    ASSERT_TRUE(bank);
    ASSERT_TRUE(odnkit::WriteFileBytes(gGame / "data02.odn", *bank));
    ASSERT_TRUE(odnkit::WriteFileBytes(gGame / "data03.odn", *bank));
    SetTestCommand("Mark", [this](const ScriptCommand& c) {
      marks.push_back({c.n[0], platform::TimeMs()});
      return int(CommandResultContinue);
    });
    AddQuitCommand();
    const uint32_t deadline = platform::TimeMs() + 60'000;
    size_t seen = 0;
    uint32_t tickTime = 0;
    int frame = 0;
    h_->SetIdleHook([&, deadline] {
      // The model is checked on every composed frame; one equal to the last would not be presented.
      ForgetPresentedFrame();
      if (h_->presentCount() > seen) {
        ++frame;
        if (h_->presentCount() != seen + 1) ADD_FAILURE() << "frames composed without a check";
        seen = h_->presentCount();
        const Composed composed = ReadComposed();
        if (!model.Step(composed)) ADD_FAILURE() << "frame " << frame << " draws a layer without a known picture";
        const std::string mismatch = model.Mismatch(h_->frames().back());
        if (!mismatch.empty()) ADD_FAILURE() << "frame " << frame << " " << mismatch;
        onFrame(composed, tickTime, frame);
        if (::testing::Test::HasFailure()) gQuitRequested = 1;
      }
      tickTime = platform::TimeMs();
      if (int32_t(tickTime - deadline) > 0) {
        ADD_FAILURE() << "the run did not end";
        gQuitRequested = 1;
      }
    });
    ASSERT_EQ(RunEngine(), 0);
    h_->SetIdleHook(nullptr);
  }

  std::optional<uint32_t> MarkTime(int32_t n) const {
    for (const Marked& m : marks)
      if (m.n == n) return m.time;
    return std::nullopt;
  }

  FrameModel model;
  std::vector<Marked> marks;
};

// A cross-fade at speed code 2: every frame blends the incoming picture at the effect value of its
// tick, and the script goes on in the tick in which the value first passes 255.
TEST_F(BackgroundEngineTest, ChangeBackGroundCrossFadesAtTheEffectValues) {
  int64_t start = -1;
  std::vector<int32_t> alphas;
  uint32_t endTick = 0;
  RunGame("@script 0\n%SetBackGround(1,0);\n%ChangeBackGround(2,2,0);\n%Mark(1);\n%Quit();\n",
          [&](const Composed& s, uint32_t tick, int) {
            if (s.changeFlags == LayerEffectCrossFade) {
              if (start < 0) {
                start = gLayerEffectStart;
                EXPECT_EQ(start, int64_t(tick));
                EXPECT_EQ(s.changeAlpha, 0);  // composed in the tick of the command, before any step
                EXPECT_EQ(s.transition, 2);
                EXPECT_EQ(s.background, 1);
                return;
              }
              EXPECT_EQ(s.changeAlpha, RefEffectValue(int64_t(tick) - start, 2800));
              alphas.push_back(s.changeAlpha);
            } else if (start >= 0 && endTick == 0) {
              endTick = tick;
              EXPECT_GT(RefEffectValue(int64_t(tick) - start, 2800), 255);
              EXPECT_LE(RefEffectValue(int64_t(tick) - 33 - start, 2800), 255);
              EXPECT_EQ(s.changeFlags, 0);
              EXPECT_EQ(s.background, 2);
            }
          });
  ASSERT_GE(start, 0);
  // 911 ms at 33 ms a tick: about 28 steps, rising.
  EXPECT_GE(alphas.size(), 26u);
  EXPECT_LE(alphas.size(), 29u);
  EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
  ASSERT_TRUE(MarkTime(1));
  EXPECT_EQ(*MarkTime(1), endTick);
  EXPECT_GE(int64_t(endTick) - start, 911);
}

// With effects off the cross-fade takes one step in the next tick and is finished in the same tick,
// so the next command runs there and its frame shows the new picture alone.
TEST_F(BackgroundEngineTest, WithEffectsOffTheChangeEndsInTheNextTick) {
  std::vector<Composed> after;
  RunGame("@script 0\n%SetBackGround(1,0);\n%Mark(1);\n%ChangeBackGround(2,2,0);\n%Mark(2);\n%Quit();\n",
          [&](const Composed& s, uint32_t, int frame) {
            if (frame == 1) gOptEffectsOff = 1;
            if (MarkTime(1)) after.push_back(s);
          });
  ASSERT_TRUE(MarkTime(1));
  ASSERT_TRUE(MarkTime(2));
  // Mark(1), the change, Mark(2): three ticks in a row.
  EXPECT_EQ(*MarkTime(2) - *MarkTime(1), 2u * 33u);
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[1].changeFlags, LayerEffectCrossFade);
  EXPECT_EQ(after[1].changeAlpha, 0);
  EXPECT_EQ(after[2].changeFlags, 0);
  EXPECT_EQ(after[2].background, 2);
}

// A fade-in of the background at speed code 3 from the previous frame's pixels.
TEST_F(BackgroundEngineTest, SetBackGroundFadesInAtTheEffectValues) {
  int64_t start = -1;
  int steps = 0;
  RunGame("@script 0\n%SetBackGround(1,0);\n%SetBackGround(4,3);\n%Mark(1);\n%Quit();\n",
          [&](const Composed& s, uint32_t tick, int) {
            if (s.backgroundMode == LayerEffectFadeIn) {
              EXPECT_EQ(s.background, 4);
              if (start < 0) {
                start = gLayerEffectStart;
                EXPECT_EQ(s.backgroundAlpha, 0);
              } else {
                EXPECT_EQ(s.backgroundAlpha, RefEffectValue(int64_t(tick) - start, 4500));
                ++steps;
              }
            } else if (start >= 0 && MarkTime(1) && *MarkTime(1) == tick) {
              EXPECT_EQ(s.backgroundMode, LayerEffectShown);
              EXPECT_EQ(s.backgroundAlpha, 255);
              EXPECT_GT(RefEffectValue(int64_t(tick) - start, 4500), 255);
            }
          });
  ASSERT_GE(start, 0);
  EXPECT_EQ(steps, 17);  // 567 ms: the value passes 255 in the 18th step
  ASSERT_TRUE(MarkTime(1));
}

// FadeOUT covers the screen with a picture at the rising effect value and keeps it; FadeIN uncovers it.
TEST_F(BackgroundEngineTest, FadeOutAndFadeInOverTheFrame) {
  int64_t outStart = -1, inStart = -1;
  int outSteps = 0, inSteps = 0;
  bool held = false;
  RunGame("@script 0\n%SetBackGround(1,0);\n%FadeOUT(5,2,0,0);\n%Mark(1);\n%FadeIN(3);\n%Mark(2);\n%Quit();\n",
          [&](const Composed& s, uint32_t tick, int) {
            if (s.fadeKind == LayerEffectFadeIn) {
              EXPECT_EQ(s.transition, 5);
              if (outStart < 0) {
                outStart = gLayerEffectStart;
                EXPECT_EQ(s.fadeAlpha, 0);
                return;
              }
              EXPECT_EQ(s.fadeAlpha, RefEffectValue(int64_t(tick) - outStart, 2800));
              ++outSteps;
            } else if (s.fadeKind == LayerEffectShown) {
              held = true;
              EXPECT_EQ(s.fadeAlpha, 255);
            } else if (s.fadeKind == LayerEffectFadeOut) {
              if (inStart < 0) {
                inStart = gLayerEffectStart;
                EXPECT_EQ(s.fadeAlpha, 255);
                return;
              }
              EXPECT_EQ(s.fadeAlpha, 255 - RefEffectValue(int64_t(tick) - inStart, 4500));
              ++inSteps;
            } else if (inStart >= 0) {
              EXPECT_EQ(s.fadeKind, 0);
              EXPECT_EQ(s.fadeAlpha, 0);
            }
          });
  EXPECT_TRUE(held);
  EXPECT_EQ(outSteps, 27);  // 911 ms
  EXPECT_EQ(inSteps, 17);   // 567 ms
  ASSERT_TRUE(MarkTime(1));
  ASSERT_TRUE(MarkTime(2));
}

// A vertical band wipe at speed code 2 fills one column of each of the 25 bands a step; at its end
// the pictures swap places.
TEST_F(BackgroundEngineTest, BandWipeFillsAColumnOfEveryBandAStep) {
  int step = -1;
  uint32_t startTick = 0;
  bool ended = false;
  RunGame("@script 0\n%SetBackGround(1,0);\n%ChangeBackGround(6,2,1);\n%Mark(1);\n%Quit();\n",
          [&](const Composed& s, uint32_t tick, int) {
            if (s.changeFlags == LayerEffectBandWipe) {
              if (step < 0) startTick = tick;
              ++step;
              EXPECT_EQ(s.background, 1);
              EXPECT_EQ(s.transition, 6);
              EXPECT_EQ(s.changeAlpha, 255);
              ForSamples([&](size_t i, int x, int) { EXPECT_EQ(s.masked[i], x % 32 < step) << x << " step " << step; });
            } else if (step >= 0 && !ended) {
              ended = true;
              EXPECT_EQ(s.changeFlags, 0);
              EXPECT_EQ(s.background, 6);
              EXPECT_EQ(s.transition, 1);  // swapped, not copied
              ASSERT_TRUE(MarkTime(1));
              EXPECT_EQ(*MarkTime(1), tick);
            }
          });
  EXPECT_TRUE(ended);
  EXPECT_EQ(step, 31);  // the 32nd step fills column 31 and swaps
  EXPECT_EQ(*MarkTime(1) - startTick, 32u * 33u);
}

// ScreenBackGround starts the show from a copy of the background, so the slideshow layer shows the
// same picture until the first change; then the per-frame logic makes the incoming picture the
// background and fades the next one in, base + 1 first since the base is on screen already.
TEST_F(BackgroundEngineTest, SlideshowStartsFromTheBackgroundAndFadesItsNextPictures) {
  std::string source = "@script 0\n%SetBackGround(2,0);\n%ScreenBackGround(2,3,0,0,3);\n";
  for (int i = 0; i < 150; ++i) source += "%SetFlag(1);\n";
  source += "%Quit();\n";
  std::vector<int> shown;  // the incoming picture of each change, in order
  std::vector<int> under;  // the background at each change
  int32_t stamp = 0;
  int rising = 0;
  RunGame(source, [&](const Composed& s, uint32_t tick, int) {
    const LayerState& show = gLayers[LayerSlideshow];
    if (s.slideFlags == 0) {
      // The copy must replace what the slot picture held before.
      std::fill(gCharImage0.begin(), gCharImage0.end(), uint8_t(0x33));
      return;
    }
    if (stamp == 0) {
      stamp = show.value5;
      EXPECT_EQ(s.slide, 2);
      EXPECT_EQ(show.value4, 2000);
      EXPECT_EQ(gScreenLayerOn, 1);
      return;
    }
    if (show.value5 != stamp) {
      // A change: the loader fills the slot picture on its own thread, and the frame after it shows
      // it at level 0; a real frame tick gives it 33 ms, the test waits for it.
      stamp = show.value5;
      EXPECT_EQ(s.slideAlpha, 0);
      WaitForSlideshowLoader();
      under.push_back(s.background);
      shown.push_back(PictureIn(gCharImage0));
      return;
    }
    if (!shown.empty()) {
      EXPECT_EQ(s.slide, shown.back());
      EXPECT_EQ(s.slideAlpha, std::min(255, int(float(tick - uint32_t(stamp)) * 4500.0f / 10000.0f)));
      if (s.slideAlpha > 0 && s.slideAlpha < 255) ++rising;
    }
  });
  EXPECT_EQ(shown, (std::vector<int>{3, 4}));
  EXPECT_EQ(under, (std::vector<int>{2, 3}));
  EXPECT_GE(rising, 2 * 16);  // 567 ms of fade after each change
}

}  // namespace
