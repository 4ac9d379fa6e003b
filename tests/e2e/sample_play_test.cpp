// The sample game played headless from start to end, as a player would: the title menu, the scene in
// the scenario bank with its cross-fade and its wipe, named and voiced pages, sound effects, music that
// fades, the wheel, a right click, and the way back to the title; checked at every page against
// the engine's state, the sound channels and a golden frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/frame_buffers.h"
#include "engine/state/backlog_screen_state.h"
#include "engine/core/layers.h"
#include "engine/app/shell.h"
#include "engine/media/audio.h"
#include "engine/screens/confirm_box.h"
#include "engine/screens/window_color.h"
#include "engine/screens/save_screens.h"
#include "engine/screens/slot_snapshot.h"
#include "engine/screens/window_layout.h"
#include "engine/script/keyboard.h"
#include "engine/script/message_commands.h"
#include "engine/script/movie_commands.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/script/temp_movie_commands.h"
#include "engine/script/variables.h"
#include "engine/state/menu_records.h"
#include "engine/state/message_log.h"
#include "engine/state/script_position.h"
#include "format/odn_format.h"
#include "platform/headless_audio.h"
#include "platform/input.h"
#include "platform/text.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/module_globals.h"
#include "tools/odnkit/archive_writer.h"
#include "tools/odnkit/screen_script_writer.h"
#include "tools/odnkit/script_bank_writer.h"
#include "tools/odnkit/file_io.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::MatchesGolden;
using e2e::InClickWaitIcon;
using e2e::SamplePlay;

// Where a click lands on nothing but the page (no window button).
constexpr int kPageX = 400, kPageY = 300;
// A page is looked at this long after its text has been revealed.
constexpr uint32_t kLook = 300;

bool InBank(ScriptBankId bank, int script) { return gActiveBank == bank && gScriptIndex == script; }

// The page waits for its click with all its text shown.
bool PageWaits(ScriptBankId bank, int script, int page) {
  return InBank(bank, script) && gMessageIndex == page && gClickWait > 0 && !gScriptReady && gActiveLayer == 0 &&
         gLayers[LayerText].flags == LayerEffectShown;
}

// A page of `script` whose text holds `words` waits for its click.
bool PageWaitsWith(int script, const std::string& words) {
  return InBank(ScriptBankScenario, script) && gClickWait > 0 && !gScriptReady && gActiveLayer == 0 &&
         gLayers[LayerText].flags == LayerEffectShown &&
         platform::SjisToUtf8(gBacklog[0].text.data()).find(words) != std::string::npos;
}
// The message window's SAVE button.
constexpr int kSaveRecord = 2;

std::string PageText(int record) { return platform::SjisToUtf8(gBacklog[size_t(record)].text.data()); }
bool Read(int script, int page) { return gReadMarks[size_t(script) * 1024 + size_t(page)] == 1; }
bool Playing(const platform::SoundBufferPtr& buffer) { return buffer && buffer->IsPlaying(); }

// Loudness of the last quarter second of the mix, left and right together.
double MixLevel() {
  const std::vector<int16_t> mix = platform::HeadlessAudioOutput();
  return platform::SampleRms(mix);
}

// The mean of a frame's colour bytes.
double MeanLevel(const platform::KeptFrame& frame) {
  double sum = 0;
  for (size_t i = 0; i + 3 < frame.bgra.size(); i += 4) sum += frame.bgra[i] + frame.bgra[i + 1] + frame.bgra[i + 2];
  return frame.bgra.empty() ? 0 : sum / double(frame.bgra.size() / 4 * 3);
}

// The window's voice and hide buttons take their "voice on this page" and "page waits" looks as the
// page comes to rest, so they may change there too.
bool InWindowIcons(int x, int y) { return x >= 743 && x < 792 && y >= 454 && y < 474; }

// Two frames of one page: equal but for that residue of the icon (top-down 32-bit frames), or for the
// icon as a whole when they may show it in different frames of its animation.
::testing::AssertionResult SamePageApartFromTheIcon(const platform::KeptFrame& a, const platform::KeptFrame& b,
                                                    int iconDifference = 1) {
  if (a.width != b.width || a.height != b.height || a.bgra.size() != b.bgra.size())
    return ::testing::AssertionFailure() << "the frames differ in size";
  for (size_t i = 0; i < a.bgra.size(); ++i) {
    const int x = int(i / 4 % size_t(a.width)), y = int(i / 4 / size_t(a.width));
    const int d = std::abs(int(a.bgra[i]) - int(b.bgra[i]));
    if (d > (InClickWaitIcon(x, y) ? iconDifference : 0))
      return ::testing::AssertionFailure() << "the frames differ at " << x << "," << y << " by " << d;
  }
  return ::testing::AssertionSuccess();
}

// The same for the work image (bottom-up, 3 bytes a pixel): only the icon may change.
::testing::AssertionResult OnlyTheIconChanged(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "the frames differ in size";
  const int w = gFrameWidth, h = gFrameHeight;
  for (size_t i = 0; i < a.size() && i < size_t(w) * h * 3; ++i) {
    const int x = int(i / 3 % size_t(w)), y = h - 1 - int(i / 3 / size_t(w));
    if (a[i] != b[i] && !InClickWaitIcon(x, y) && !InWindowIcons(x, y))
      return ::testing::AssertionFailure() << "the frame changed at " << x << "," << y;
  }
  return ::testing::AssertionSuccess();
}

// A pixel of the last frame is the sprite colour (red, green, blue) drawn opaque: the blender takes
// 255/256 of the way, so it may lie one short.
void ExpectPixel(const platform::KeptFrame& frame, int x, int y, int r, int g, int b) {
  ASSERT_EQ(frame.width, 800);
  const uint8_t* p = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
  EXPECT_NEAR(p[2], r, 1) << x << "," << y;
  EXPECT_NEAR(p[1], g, 1) << x << "," << y;
  EXPECT_NEAR(p[0], b, 1) << x << "," << y;
}

// A classic character slot shows sprite `sprite` steady at (x, 36), 320 x 560.
void ExpectCharacter(int slot, int sprite, int x) {
  const LayerState& layer = gLayers[size_t(LayerChar0 + slot)];
  EXPECT_EQ(layer.flags, LayerEffectShown);
  EXPECT_EQ(layer.alpha, 255);
  EXPECT_EQ(layer.image, sprite);
  EXPECT_EQ(layer.value0, x);
  EXPECT_EQ(layer.value1, 36);
  EXPECT_EQ(layer.value4, 320);
  EXPECT_EQ(layer.value5, 560);
}

// The top of each character's hair, 160 pixels into the sprite and 60 rows down.
constexpr int kMinaX = 60, kSoraX = 420, kHairX = 160, kHairY = 36 + 60;

void ExpectMusic(int track) {
  EXPECT_EQ(gCurrentBgm, track);
  ASSERT_TRUE(gBgmBuffer) << "no music buffer";
  EXPECT_TRUE(gBgmBuffer->IsPlaying());
  EXPECT_TRUE(gBgmBuffer->Status() & platform::kSoundStatusLooping);
  EXPECT_EQ(gBgmBuffer->Channels(), 2);
}

// The page's voice: the record names it and the voice channel plays it.
void ExpectVoice(int voice, int character) {
  EXPECT_EQ(gBacklog[0].voice, voice);
  EXPECT_EQ(gBacklog[0].voiceCharacter, character);
  EXPECT_TRUE(Playing(gVoiceBuffer)) << "the voice does not play";
}

TEST(SamplePlay, PlaysTheStoryAndReturnsToTheTitle) {
  SamplePlay play("scene");
  platform::KeptFrame soraPage;
  if (!play.ready()) GTEST_FAIL() << play.error();
  platform::KeepHeadlessAudioOutput(platform::kAudioFrequency / 4);

  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] {
    EXPECT_TRUE(play.backend().windowVisible());
    EXPECT_EQ(platform::SjisToUtf8(gWindowTitle.data()), "朝の散歩");
    EXPECT_EQ(gGameMode, GameModeMenu);
    ExpectMusic(1);
    EXPECT_GT(MixLevel(), 150.0) << "the title music is not heard";
    // The script's window colour, taken as the player's own while there is none yet.
    EXPECT_EQ((WindowColor{GetWindowColorR(), GetWindowColorG(), GetWindowColorB(), GetWindowAlpha()}),
              (WindowColor{20, 28, 60, 205}));
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "title"));
    play.ClickTitleButton(0);
  });
  play.Step("the hill cross-fades in",
            [] { return gActiveLayer == LayerBackgroundChange && gLayers[LayerBackgroundChange].flags == LayerEffectCrossFade; },
            450, [&] {
              EXPECT_TRUE(InBank(ScriptBankScenario, 0));
              EXPECT_GT(gLayers[LayerBackgroundChange].alpha, 64);
              EXPECT_LT(gLayers[LayerBackgroundChange].alpha, 192);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "cross-fade"));
            });
  play.Step("Mina fades in on the hill",
            [] { return gActiveLayer == LayerChar0 && gLayers[LayerChar0].flags == LayerEffectFadeIn; }, 450, [&] {
              EXPECT_EQ(gLayers[LayerChar0].image, 10) << "the name list gives Mina's sprite";
              EXPECT_GT(gLayers[LayerChar0].alpha, 64);
              EXPECT_LT(gLayers[LayerChar0].alpha, 192);
              EXPECT_EQ(gLayers[LayerChar1].flags, 0);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "character-fade"));
            });
  play.Step("Mina's first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook, [&] {
    EXPECT_EQ(gBacklog[0].name, e2e::kMinaPlate);
    // The renderer writes the full-width space as the blank-cell code "/s".
    EXPECT_EQ(PageText(0), "「おはよう、ソラ。/r/s今日はいい天気だね。」");
    ExpectVoice(1, 0);
    ExpectMusic(2);
    ExpectCharacter(0, 10, kMinaX);
    EXPECT_EQ(gLayers[LayerChar1].flags, 0) << "Sora comes later";
    ExpectPixel(play.LastFrame(), kMinaX + kHairX, kHairY, 120, 70, 50);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-1"));
    play.Click(kPageX, kPageY);
  });
  play.Step("Sora answers", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook, [&] {
    EXPECT_TRUE(Read(0, 0));
    EXPECT_FALSE(Read(0, 1));
    EXPECT_EQ(PageText(1), "「おはよう、ソラ。/r/s今日はいい天気だね。」") << "the ended page moves into the log";
    EXPECT_EQ(gBacklog[0].name, e2e::kSoraPlate);
    ExpectVoice(1, 1);
    ExpectCharacter(0, 10, kMinaX);
    ExpectCharacter(1, 11, kSoraX);
    ExpectPixel(play.LastFrame(), kMinaX + kHairX, kHairY, 120, 70, 50);
    ExpectPixel(play.LastFrame(), kSoraX + kHairX, kHairY, 40, 40, 60);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-2"));
    soraPage = play.LastFrame();
    play.Wheel(120);  // the wheel turned away: back through the log, in the message window
  });
  play.Step("the log shows the page before", [] { return gGameMode == GameModeBacklogView; }, kLook, [&] {
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "log-view"));
    play.Click(kPageX, kPageY);
  });
  play.Step("back on Sora's page", [] { return gGameMode == GameModeText && PageWaits(ScriptBankScenario, 0, 1); },
            kLook, [&] {
              EXPECT_TRUE(SamePageApartFromTheIcon(play.LastFrame(), soraPage)) << "leaving the log restores the page";
              play.Click(kPageX, kPageY, 0, true);  // a right click hides the window
            });
  play.Step("the window is hidden", [] { return gGameMode == GameModeWindowHidden; }, kLook, [&] {
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "window-hidden"));
    play.Click(kPageX, kPageY);  // shows it again, and the page still waits
  });
  play.Step("the window is back", [] { return gGameMode == GameModeText; }, kLook, [&] {
    EXPECT_TRUE(PageWaits(ScriptBankScenario, 0, 1));
    play.Click(kPageX, kPageY);
  });
  play.Step("a bell, far away", [] { return PageWaits(ScriptBankScenario, 0, 2); }, 0, [&] {
    EXPECT_EQ(gBacklog[0].name, 0);
    EXPECT_EQ(gBacklog[0].se, 1);
    const int slot = gBacklog[0].seState;
    ASSERT_TRUE(slot >= 0 && slot < 4);
    EXPECT_TRUE(Playing(gSeSlotBuffers[size_t(slot)])) << "the bell does not ring";
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-3"));
    play.Click(kPageX, kPageY);
  });
  play.Step("both fade away together",
            [] { return gActiveLayer == LayerChar0 && gLayers[LayerChar0].flags == LayerEffectEraseChars; }, 450,
            [&] {
              const int alpha = gLayers[LayerChar0].alpha;
              EXPECT_GT(alpha, 32);
              EXPECT_LT(alpha, 224);
              EXPECT_EQ(gLayers[LayerChar1].alpha, alpha);
            });
  play.Step("the town wipes in",
            [] { return gActiveLayer == LayerBackgroundChange && gLayers[LayerBackgroundChange].flags == LayerEffectBandWipe; },
            200, [&] { EXPECT_TRUE(MatchesGolden(play.LastFrame(), "wipe")); });
  play.Step("Mina at the bakery", [] { return PageWaits(ScriptBankScenario, 0, 3); }, kLook, [&] {
    ExpectVoice(2, 0);
    for (int id : {LayerChar0, LayerChar1}) {
      EXPECT_EQ(gLayers[size_t(id)].flags, 0) << "no character came along to the town";
      EXPECT_EQ(gLayers[size_t(id)].image, 0);
    }
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-4"));
    // Not Ctrl: held for even a tick it runs on through the pages (HoldingCtrlPlaysThroughThePages).
    play.Click(kPageX, kPageY);
  });
  play.Step("Sora at the bakery", [] { return PageWaits(ScriptBankScenario, 0, 4); }, kLook, [&] {
    EXPECT_TRUE(Read(0, 3));
    EXPECT_EQ(gBacklog[0].se, 2);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-5"));
    play.Click(kPageX, kPageY);
  });
  // The window comes back on the hill, before anyone speaks there: with no plate on it.
  play.Step("the hill's window fades in", [] { return InBank(ScriptBankScenario, 14) && gWindowState == 2; }, 0,
            [] { EXPECT_EQ(gLayers[LayerNamePlate].flags, 0) << "the town's last plate stands on the window"; });
  // The rest of the story, clicked through as a player does: each waypoint a page (clicked on) or a
  // screen that asks for a click of its own.
  const auto page = [&](int script, std::string words, std::function<void()> check = {}) {
    play.Step("the page \"" + words + "\"", [script, words] { return PageWaitsWith(script, words); }, kLook,
              [&play, check] {
                if (check) check();
                play.Click(kPageX, kPageY);
              });
  };
  page(14, "どこへ行こうか");
  play.Step("the two boxes stand", [] { return InBank(ScriptBankScenario, 14) && gGameMode == GameModeChoice2 &&
                                               gActiveLayer == 0 && gLayers[LayerChoice].flags == LayerEffectShown; },
            kLook, [&] {
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "story-choice"));
              const ScreenObject& box = gScreenObjects[1];
              play.Click(box.x + box.width / 2, box.y + box.height / 2);  // the bakery
            });
  // The save screens were set up as the game started: the window's SAVE button opens one here.
  play.Step("the bakery's page: its SAVE button", [] { return PageWaitsWith(16, "何を買う"); }, kLook, [&] {
    const WindowLayoutItem& save = gWindowLayout[kSaveRecord];
    ASSERT_EQ(save.shown, 1);
    play.Click(save.x + save.width / 2, save.y + save.height / 2);
  });
  play.Step("the save screen opens over the bakery", [] { return gGameMode == GameModeSaveScreen; }, kLook,
            [&] { play.Click(kPageX, kPageY, 0, true); });  // a right click closes it
  page(16, "何を買う");
  play.Step("the timed rows", [] { return InBank(ScriptBankScenario, 16) && gGameMode == GameModeChoice2; }, kLook,
            [&] { play.Click(400, 489 + 10); });  // the first row, in time
  page(16, "メロンパン");
  page(10, "看板が出ている", [&] { EXPECT_TRUE(MatchesGolden(play.LastFrame(), "story-sign")); });
  page(10, "看板が少し動いた");
  page(11, "朝の映像");
  play.Step("the small movie plays over the hill", [] { return gMovieFlags == (1 | 8) && !gScriptReady; }, kLook,
            [] { EXPECT_TRUE(InBank(ScriptBankScenario, 11)); });
  page(11, "画面いっぱい");
  play.Step("the full-screen movie", [] { return gGameMode == GameModeMovieSkippable; }, kLook, [] {});
  page(11, "ここまで");
  page(12, "海だ", [] { EXPECT_EQ(gBackgroundMode, 0x800) << "the sea's movie does not play"; });
  page(12, "もう少し");
  page(18, "ひと休み", [] {
    EXPECT_EQ(gBacklog[0].name, e2e::kMinaPlate) << "Mina's plate";
    EXPECT_EQ(gLayers[LayerNamePlate].flags, LayerEffectShown);
  });
  page(18, "景色を覚えて", [] { EXPECT_EQ(gBacklog[0].name, e2e::kSoraPlate) << "Sora's plate"; });
  page(18, "風が");
  page(20, "設定は", [] {
    for (int id : {LayerChar0, LayerChar1}) EXPECT_EQ(gLayers[size_t(id)].flags, 0) << "a character stayed on";
  });
  page(20, "音や文字");
  for (const char* words : {"おはよう", "うん。", "見て", "いいにおい"}) page(22, words);
  play.Step("the last look back; the wheel opens the log", [] { return PageWaitsWith(22, "ふりかえった"); }, kLook,
            [&] { play.Wheel(120); });
  int32_t newestTop = 0;
  play.Step("the full-screen log", [] { return gGameMode == GameModeBacklog; }, kLook, [&] {
    newestTop = gBacklogTop;
    play.Wheel(120);
  });
  // The wheel turned on in the log pages back one page through the long story.
  play.Step("the log scrolled back", [&] { return gGameMode == GameModeBacklog && gBacklogTop != newestTop; },
            kLook, [&] {
              EXPECT_EQ(gBacklogTop, newestTop + 1);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "log-scrolled"));
              play.Click(kPageX, kPageY, 0, true);
            });
  play.Step("the page again", [] { return gGameMode == GameModeText && PageWaitsWith(22, "ふりかえった"); }, kLook,
            [&] { play.Click(kPageX, kPageY); });
  play.Step("the scene chart", [] { return gGameMode == GameModeChartSelect; }, kLook, [&] {
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "story-chart"));
    play.Click(192, 228);  // its first box
  });
  page(23, "チャートから");
  page(23, "ＣＨＡＲＴ");
  play.Step("the chart of its own", [] { return gGameMode == GameModeChartMain; }, kLook,
            [&] { play.Click(192, 228); });  // its first box, on to the end
  // A chart's jump keeps the page number running: the last page is numbered on from scene 23's pages.
  int32_t lastPage = -1;
  play.Step("the last page, the music fading", [] { return PageWaitsWith(24, "おわり"); }, kLook, [&] {
    lastPage = gMessageIndex;
    EXPECT_EQ(gCurrentBgm, 0);
    ASSERT_TRUE(gBgmBuffer) << "the music stopped at once instead of fading";
    EXPECT_LT(gBgmBuffer->Volume(), MusicVolume()) << "the music is not fading";
    EXPECT_GT(gBgmBuffer->Volume(), -8000);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-6"));
  });
  play.Step("the music has faded out", [] { return !gBgmBuffer; }, 500, [&] {
    EXPECT_LT(MixLevel(), 20.0) << "something still sounds after the music";
    EXPECT_TRUE(PageWaitsWith(24, "おわり"));
    play.Click(kPageX, kPageY);
  });
  play.Step("the town dissolves through the circle mask", [] { return gActiveLayer == LayerRuleWipe; }, 700, [&] {
    // The circle mask lets the light in from the corners first: the sky's corner is already lighter
    // than the sky above the middle, which is still the town's.
    const platform::KeptFrame frame = play.LastFrame();
    const auto pixel = [&](int x, int y) { return frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4]; };
    EXPECT_GT(pixel(2, 2), pixel(400, 2) + 10) << "the corner is not lighter than the middle";
    EXPECT_LT(pixel(400, 2), 250) << "the middle is white already";
    EXPECT_TRUE(MatchesGolden(frame, "rule-wipe"));
  });
  play.Step("the screen fades to black", [] { return gActiveLayer == LayerFade; }, 600,
            [&] { EXPECT_TRUE(MatchesGolden(play.LastFrame(), "fade-out")); });
  // From the black cover to the title at rest, every frame presented on the way is the title fading in
  // from black: none is lighter than the title itself.
  double lightest = 0;
  size_t presents = 0;
  const auto titleWaits = [&] {
    if (gActiveBank == ScriptBankSystem && play.backend().presentCount() != presents) {
      presents = play.backend().presentCount();
      lightest = std::max(lightest, MeanLevel(play.LastFrame()));
    }
    return e2e::TitleMenuWaits();
  };
  play.Step("the title menu again", titleWaits, kLook, [&] {
    EXPECT_LE(lightest, MeanLevel(play.LastFrame()) + 2.0) << "a frame lighter than the title on its way in";
    for (int page = 0; page <= 4; ++page) EXPECT_TRUE(Read(0, page)) << "page " << page;
    EXPECT_TRUE(Read(24, lastPage));
    ExpectMusic(1);
    EXPECT_EQ(gLayers[LayerObjectAnime].flags, 1) << "the sparkle does not run again";
    play.ClickTitleButton(0);
  });
  // The log's scene loaded the name atlas, which stays for the run: a second walk draws its plates from
  // the atlas, and each must still show its name.
  play.Step("a second walk: Mina's plate from the atlas", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook,
            [&] {
              EXPECT_EQ(gNameTemplateLoaded, 1);
              EXPECT_EQ(gBacklog[0].name, e2e::kMinaPlate);
              EXPECT_TRUE(MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 430, 270, 42), "plate-from-atlas"));
            });

  EXPECT_EQ(play.Run(180'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// Ctrl held from the start of the scene for seconds, as a player holds it to skip: the pages go by while it is down,
// each marked read, and the scene's effects end at once.
TEST(SamplePlay, HoldingCtrlPlaysThroughThePages) {
  SamplePlay play("ctrl-held");
  if (!play.ready()) GTEST_FAIL() << play.error();
  constexpr uint32_t kHold = 4000;
  uint32_t releasedAt = 0;

  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] {
    // Start is clicked and Ctrl goes down with the scene's first frame.
    play.ClickTitleButton(0);
    releasedAt = play.Elapsed() + 100 + kHold;
    play.HoldKey(platform::kVkControl, kHold, 100);
  });
  play.Step("the scene's pages have gone by", [] { return Read(0, 4); }, 0, [&] {
    EXPECT_LT(play.Elapsed(), releasedAt) << "the pages went by only after Ctrl was released";
    for (int page = 0; page <= 4; ++page) EXPECT_TRUE(Read(0, page)) << "page " << page;
  });

  EXPECT_EQ(play.Run(30'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// A machine without a sound device (no sound server, a headless box): the game plays all the same,
// pages, voices that end by themselves, the same pictures, on a null output that nobody hears.
TEST(SamplePlay, PlaysWithoutASoundDevice) {
  SamplePlay play("no-sound");
  if (!play.ready()) GTEST_FAIL() << play.error();
  platform::SetHeadlessAudioAvailable(false);

  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] {
    EXPECT_TRUE(play.backend().windowVisible());
    ExpectMusic(1);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "title"));
    play.ClickTitleButton(0);
  });
  play.Step("Mina's first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook, [&] {
    ExpectVoice(1, 0);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-1"));
  });
  play.Step("her voice ends", [] { return !Playing(gVoiceBuffer); }, 0, [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora answers", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook, [&] {
    ExpectVoice(1, 1);
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-2"));
  });

  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
  platform::SetHeadlessAudioAvailable(true);
}

// The quit menu's "return to the title" in the middle of the scene: the screen fades to black and the
// game goes on at system script 1, the sample's title menu.
TEST(SamplePlay, ConfirmBoxReturnsToTheTitleThroughAFade) {
  SamplePlay play("title-return");
  if (!play.ready()) GTEST_FAIL() << play.error();

  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
  play.Step("Mina's first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook, [&] {
    std::lock_guard<std::recursive_mutex> lock(gEngineLock);
    OpenConfirmBox(ConfirmAction::TitleReturn, 0);
  });
  play.Step("the box asks", [] { return gGameMode == GameModeConfirm; }, kLook, [&] { play.Click(295, 317); });
  play.Step("the screen fades to black", [] { return gActiveLayer == LayerFade && gFadeKind == LayerEffectTitleReturn; },
            300, [&] {
              EXPECT_EQ(gGameMode, GameModeSceneChange);
              EXPECT_EQ(gScriptReady, 0);
              // 4500 per 10 s: about 135 after 300 ms, give or take a frame.
              EXPECT_GT(gFadeAlpha, 100);
              EXPECT_LT(gFadeAlpha, 180);
              const platform::KeptFrame frame = play.LastFrame();
              const uint8_t* p = &frame.bgra[(size_t(300) * size_t(frame.width) + 400) * 4];
              EXPECT_LT(int(p[0]) + p[1] + p[2], 3 * 160) << "the frame is not darkening";
            });
  play.Step("the title menu again", e2e::TitleMenuWaits, kLook, [&] {
              EXPECT_EQ(gScriptIndex, 1);
              EXPECT_EQ(gFadeKind, 0);
              EXPECT_EQ(gGameMode, GameModeMenu);
              EXPECT_TRUE(PageText(0).empty()) << "the scene's pages are still in the log";
              ExpectMusic(1);
            });

  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// The message window's quick save on Sora's page, one page more, then the quick load through its
// question: behind a fade the same page comes back with its background, both characters, the music,
// the name plate and the voice.
TEST(SamplePlay, QuickLoadBringsBackTheQuickSavedPage) {
  SamplePlay play("quick-save");
  if (!play.ready()) GTEST_FAIL() << play.error();
  const auto clickButton = [&](int record) {
    const WindowLayoutItem& b = gWindowLayout[size_t(record)];
    play.Click(b.x + b.width / 2, b.y + b.height / 2);
  };
  constexpr int kQuickSave = 4, kQuickLoad = 5;

  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
  play.Step("Mina's first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook,
            [&] { play.Click(kPageX, kPageY); });
  play.Step("Sora's page is saved", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook, [&] {
    EXPECT_FALSE(std::filesystem::exists(play.game() / "data" / "save99.odn"));
    clickButton(kQuickSave);
  });
  play.Step("the save is on disk", [&] { return std::filesystem::exists(play.game() / "data" / "save99.odn"); },
            kLook, [&] {
              EXPECT_EQ(std::filesystem::file_size(play.game() / "data" / "save99.odn"), 11968u);
              EXPECT_EQ(gLayers[LayerQuickSave].image, 1);
              play.Click(kPageX, kPageY);
            });
  play.Step("the bell page", [] { return PageWaits(ScriptBankScenario, 0, 2); }, kLook, [&] {
    EXPECT_EQ(gBacklog[0].name, 0);
    clickButton(kQuickLoad);
  });
  play.Step("the quick load asks", [] { return gGameMode == GameModeConfirm; }, kLook,
            [&] { play.Click(295, 317); });
  play.Step("the screen fades", [] { return gActiveLayer == LayerQuickSave && gFadeAlpha > 100; }, 0, [&] {
    EXPECT_EQ(gGameMode, GameModeSceneChange);
    EXPECT_EQ(gScriptReady, 0);
  });
  play.Step("and fades in again", [] { return gActiveLayer == LayerFade && gFadeKind == LayerEffectFadeOutReturn; }, 0,
            [&] { EXPECT_GT(gFadeAlpha, 128); });
  play.Step("Sora's page is back", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook, [&] {
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_EQ(PageText(0), "「うん。少し歩こうか。」");
    EXPECT_EQ(gCurrentBackground, 2);
    ExpectCharacter(0, 10, kMinaX);
    ExpectCharacter(1, 11, kSoraX);
    ExpectMusic(2);
    EXPECT_EQ(gLayers[LayerNamePlate].image, e2e::kSoraPlate);
    EXPECT_EQ(gLayers[LayerNamePlate].flags, LayerEffectShown);
    ExpectVoice(1, 1);
    ExpectPixel(play.LastFrame(), kMinaX + kHairX, kHairY, 120, 70, 50);
    play.Click(kPageX, kPageY);
  });
  play.Step("and the play goes on", [] { return PageWaits(ScriptBankScenario, 0, 2); }, kLook, [] {});

  EXPECT_EQ(play.Run(90'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// The save screen over Sora's page: slot 3 is saved through its question and gets its date; a page
// later the load screen loads slot 3 through its question, and Sora's page comes back behind the
// load fade. The run's copy of data06.odn gets the two screens' entries.
TEST(SamplePlay, SaveScreenSavesASlotThatTheLoadScreenLoads) {
  SamplePlay play("save-screen");
  if (!play.ready()) GTEST_FAIL() << play.error();
  {
    // The sample's own entries (its title menu among them) stay; entries 0 and 1 become the screens'.
    const std::string screen =
        "SetSaveSysState(3,1,0,0,800,600,0,0,0);SetLoadMenu(60,120,2,0);SetLoadMenu(60,160,3,1);"
        "CloseSaveSystem(700,560,80,32,0,0);";
    const std::string listing =
        odnkit::PrintScreenScripts(odnkit::ReadFileBytes(play.game() / "data06.odn").value()).value();
    odnkit::ScreenScriptSource source;
    ASSERT_TRUE(odnkit::AddScreenScriptSource(listing, "data06.odn", source));
    source.entries[0] = source.entries[1] = screen;
    const std::vector<uint8_t> bytes = odnkit::BuildScreenScripts(source).value();
    ASSERT_TRUE(odnkit::WriteFileBytes(play.game() / "data06.odn", bytes));
  }
  const auto openScreen = [&](bool load) {
    std::lock_guard<std::recursive_mutex> lock(gEngineLock);
    SetupSaveSystem(0, 1);
    HandleMenuCommand(gMainWindow, load ? MenuCommandLoadScreen : MenuCommandSaveScreen);
  };
  const auto slotCentre = [](int record) {
    const SaveScreenButton& b = gSaveScreenButtons[size_t(record)];
    return std::pair<int, int>{b.x + 40, b.y + 10};
  };
  constexpr int kYesX = 295, kYesY = 317;

  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] { play.ClickTitleButton(0); });
  play.Step("Mina's first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook,
            [&] { play.Click(kPageX, kPageY); });
  play.Step("the save screen over Sora's page", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook,
            [&] { openScreen(false); });
  play.Step("slot 3 is chosen", [] { return gGameMode == GameModeSaveScreen; }, kLook, [&] {
    EXPECT_EQ(gSaveScreenButtons[2].kind, SaveKindEmptySlot);
    const auto [x, y] = slotCentre(2);
    play.Click(x, y);
  });
  play.Step("and saved through its question", [] { return gGameMode == GameModeConfirm; }, kLook,
            [&] { play.Click(kYesX, kYesY); });
  play.Step("the slot is filled", [] { return gGameMode == GameModeSaveScreen && gConfirmAction == 0; }, kLook, [&] {
    EXPECT_EQ(gSaveScreenButtons[2].kind, SaveKindUsedSlot);
    EXPECT_EQ(std::filesystem::file_size(play.game() / "data" / "save03.odn"), 159440u);
    EXPECT_EQ(gSlotTimes[3][0], play.backend().LocalTime().year);
    play.Click(100, 400, 0, true);  // a right click closes the screen
  });
  play.Step("the play goes on to the bell page", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook,
            [&] { play.Click(kPageX, kPageY); });
  play.Step("the load screen on the bell page", [] { return PageWaits(ScriptBankScenario, 0, 2); }, kLook,
            [&] { openScreen(true); });
  play.Step("slot 3 is chosen to load", [] { return gGameMode == GameModeLoadScreen; }, kLook, [&] {
    const auto [x, y] = slotCentre(2);
    play.Click(x, y);
  });
  play.Step("and loaded through its question", [] { return gGameMode == GameModeConfirm; }, kLook,
            [&] { play.Click(kYesX, kYesY); });
  play.Step("the load fade", [] { return gActiveLayer == LayerFade && gFadeKind == LayerEffectLoad; }, 0,
            [&] { EXPECT_EQ(gGameMode, GameModeSceneChange); });
  play.Step("Sora's page is back", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook, [&] {
    EXPECT_EQ(gGameMode, GameModeText);
    EXPECT_EQ(PageText(0), "「うん。少し歩こうか。」");
    EXPECT_EQ(gCurrentBackground, 2);
    ExpectCharacter(0, 10, kMinaX);
    ExpectCharacter(1, 11, kSoraX);
    ExpectMusic(2);
    EXPECT_EQ(gLayers[LayerNamePlate].image, e2e::kSoraPlate);
  });

  EXPECT_EQ(play.Run(90'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// The display gets every frame that changed, on the tick that made it, and none that did not: the
// title fading in, its sparkle moving on every tick, the cross-fade to the hill, the first page's text
// revealed glyph by glyph and that page at rest.
TEST(SamplePlay, PresentsEveryChangedFrameAndNoneAtRest) {
  SamplePlay play("presents");
  if (!play.ready()) GTEST_FAIL() << play.error();
  // Once a tick (the headless engine composes right after it), from the first frame on, which is always
  // presented: the frame presented, exactly when it changed.
  PixelBuffer last;
  size_t lastPresents = 0;
  int changedTicks = 0, revealTicks = 0;
  auto checkTick = [&] {
    const size_t presents = play.backend().presentCount();
    if (presents == 0) return;
    if (!last.empty()) {
      const bool changed = last != gFrameBuffer;
      changedTicks += changed;
      if (changed && (gLayers[LayerText].flags & LayerEffectTextReveal)) ++revealTicks;
      EXPECT_EQ(presents - lastPresents, changed ? 1u : 0u) << "tick at " << play.Elapsed() << " ms";
    }
    last = gFrameBuffer;
    lastPresents = presents;
  };
  struct Span {
    size_t presents = 0;
    uint32_t ms = 0;
  };
  Span span;
  PixelBuffer spanStart;
  auto starts = [&](bool holds) {
    if (holds) {
      span = {play.backend().presentCount(), play.Elapsed()};
      spanStart = gFrameBuffer;
    }
    return holds;
  };
  auto expectPresentsPerTick = [&](const char* what, double perTick) {
    const double ticks = double(play.Elapsed() - span.ms) / 33.0;
    const double presents = double(play.backend().presentCount() - span.presents);
    EXPECT_GE(ticks, 10.0) << what;
    EXPECT_NEAR(presents, ticks * perTick, 1.0) << what << ": " << presents << " presents in " << ticks << " ticks";
  };

  // Each step's cue checks every tick until the step holds; the settling between steps is not checked.
  play.Step("the title menu waits",
            [&] {
              checkTick();
              return starts(e2e::TitleMenuWaits());
            },
            1000, [&] {
              EXPECT_GT(changedTicks, 15) << "the title's fade-in was not seen";
              // The sparkle moves a few pixels on every composed frame of its steps.
              expectPresentsPerTick("the title's sparkle", 1.0);
              play.ClickTitleButton(0);
              last.clear();
            });
  play.Step("the hill cross-fades in",
            [&] {
              return starts(gActiveLayer == LayerBackgroundChange &&
                            gLayers[LayerBackgroundChange].flags == LayerEffectCrossFade);
            },
            450, [&] {
              expectPresentsPerTick("cross-fade", 1.0);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "cross-fade"));
            });
  play.Step("Mina's first page at rest",
            [&] {
              checkTick();
              return starts(PageWaits(ScriptBankScenario, 0, 0));
            },
            2000, [&] {
              EXPECT_GT(revealTicks, 5) << "the text reveal was not seen";
              // At rest only the click-wait icon moves: a new frame of it every 100 ms, and the tick
              // after it the blend settles once more.
              EXPECT_TRUE(OnlyTheIconChanged(spanStart, gFrameBuffer));
              const double restMs = double(play.Elapsed() - span.ms);
              EXPECT_GE(restMs, 330.0);
              EXPECT_LE(double(play.backend().presentCount() - span.presents), 2.0 * (restMs / 100.0 + 1.0));
              // Later than the other runs look at the page, with the icon in another of its frames.
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "scene-1-at-rest"));
            });

  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// A scene page from the display's side: the cross-fade into it presents every tick; at the page
// only the click-wait icon moves, and what goes out are the rows it lies in; with the window hidden
// nothing moves, nothing at all is presented and the frame is not composed again; a click brings the
// page back as it was.
TEST(SamplePlay, PresentsEveryTickOfAFadeOnlyTheIconsRowsAtThePageAndNothingWhenStill) {
  SamplePlay play("presents-scene");
  if (!play.ready()) GTEST_FAIL() << play.error();
  // The title's set-up (text play, the parts sheet, the window's colour), then the scene at once.
  const std::string start = "%SetMode(0);\n%SetBuffer(1);\n%SetWindowColor(20,28,60,205);\n%LoadAdvScript(0);\n";
  const auto bank = odnkit::CompileScriptBank("@script 0\n" + start + "@script 1\n" + start);
  ASSERT_TRUE(bank && odnkit::WriteFileBytes(play.game() / "data02.odn", *bank));
  platform::HeadlessBackend& h = play.backend();
  struct Span {
    size_t presents = 0;
    uint32_t ms = 0;
  } span;
  auto begin = [&] { span = {h.presentCount(), play.Elapsed()}; };
  auto presentsPerTick = [&] {
    return double(h.presentCount() - span.presents) / (double(play.Elapsed() - span.ms) / 33.0);
  };
  // Rows named by the frames presented at the page, top-down.
  int rowLow = 600, rowHigh = -1;
  size_t seen = 0;
  platform::KeptFrame page;
  auto noteRows = [&] {
    if (h.presentCount() == seen) return;
    seen = h.presentCount();
    const platform::KeptFrame frame = h.frames().back();
    rowLow = std::min(rowLow, frame.changedRowFirst);
    rowHigh = std::max(rowHigh, frame.changedRowFirst + frame.changedRowCount - 1);
  };

  play.Step("the hill cross-fades in",
            [&] {
              if (gActiveLayer == LayerBackgroundChange && gLayers[LayerBackgroundChange].flags == LayerEffectCrossFade)
                begin();
              return span.ms != 0;
            },
            400, [&] { EXPECT_NEAR(presentsPerTick(), 1.0, 0.1) << "the cross-fade is not presented every tick"; });
  play.Step("Mina's page waits", [] { return PageWaits(ScriptBankScenario, 0, 0); }, 500, [&] {
    begin();
    seen = h.presentCount();
  });
  play.Step("the icon moves for a second",
            [&] {
              noteRows();
              return play.Elapsed() - span.ms >= 1000;
            },
            0, [&] {
              EXPECT_GE(h.presentCount() - span.presents, 10u) << "the icon's frames were not presented";
              EXPECT_GE(rowLow, 530) << "rows above the icon were handed over";
              EXPECT_LE(rowHigh, 580) << "rows below the icon were handed over";
              page = play.LastFrame();
              play.Click(kPageX, kPageY, 0, true);  // a right click hides the window
            });
  uint64_t reused = 0;
  play.Step("the window is hidden", [] { return gGameMode == GameModeWindowHidden; }, 500, [&] {
    begin();
    reused = FramesReused();
  });
  play.Step("nothing moves for two seconds", [&] { return play.Elapsed() - span.ms >= 2000; }, 0, [&] {
    EXPECT_EQ(h.presentCount(), span.presents) << "a still page was presented again";
    // About sixty frame steps, all but the first few of them without a compose.
    EXPECT_GE(FramesReused() - reused, 50u) << "the still page was composed again and again";
    play.Click(kPageX, kPageY);  // shows the window again
  });
  play.Step("the window is back", [] { return gGameMode == GameModeText; }, kLook, [&] {
    EXPECT_GT(h.presentCount(), span.presents) << "the window came back unseen";
    EXPECT_TRUE(SamePageApartFromTheIcon(play.LastFrame(), page, 255)) << "the page came back otherwise";
  });

  EXPECT_EQ(play.Run(30'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}

// What one run showed: the digest of every presented frame, and the modules' globals at each moment
// of the play.
struct RunRecord {
  std::vector<uint64_t> frames;
  std::vector<std::pair<std::string, std::vector<e2e::ModuleDigest>>> states;
};

// A player's way into the scene, with no look at the engine's state but for the cues: the title's start
// button clicked, Mina's page, then the wheel on Sora's page. The run ends in the log, with the characters shown, the
// music and a voice playing and the log turned back by a page: what the next run must not inherit. The
// modules' globals are taken once the engine has started, before its first frame tick, and at every
// step.
RunRecord PlayIntoTheLog(const std::string& name) {
  SamplePlay play(name);
  EXPECT_TRUE(play.ready()) << play.error();
  if (!play.ready()) return {};
  play.RecordFrames();
  RunRecord run;
  const auto note = [&run](const char* moment) { run.states.emplace_back(moment, e2e::DigestModuleGlobals()); };
  const auto click = [&] { play.Click(kPageX, kPageY); };
  play.Step("the engine has started", [] { return true; }, 0, [&] { note("the start"); });
  play.Step("the title menu waits", e2e::TitleMenuWaits, kLook, [&] {
    note("the title menu");
    play.ClickTitleButton(0);
  });
  play.Step("Mina's first page", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook, [&] {
    note("Mina's first page");
    click();
  });
  play.Step("Sora answers", [] { return PageWaits(ScriptBankScenario, 0, 1); }, kLook, [&] {
    note("Sora's page");
    play.Wheel(120);
  });
  play.Step("the log", [] { return gGameMode == GameModeBacklogView; }, kLook, [&] { note("the log"); });
  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "run " << name << " ended while step " << play.waitingStep() << " waited";
  run.frames = play.frameDigests();
  return run;
}

// Nothing of the first run lingers into the second: the same input presents the same frames, and
// every module holds what it held at the same moment of the first, fresh run. Between the runs each
// module's globals are also written over with what some other run could have left in them.
TEST(SamplePlay, TwoRunsInOneProcessPresentTheSameFrames) {
  const RunRecord first = PlayIntoTheLog("twice-1");
  e2e::LeaveEveryModuleDirty();
  const RunRecord second = PlayIntoTheLog("twice-2");
  ASSERT_FALSE(first.frames.empty());
  const auto differ = std::mismatch(first.frames.begin(), first.frames.end(), second.frames.begin(),
                                    second.frames.end());
  EXPECT_TRUE(differ.first == first.frames.end() && differ.second == second.frames.end())
      << "the runs part at frame " << (differ.first - first.frames.begin()) << " of " << first.frames.size()
      << " and " << second.frames.size();
  ASSERT_EQ(second.states.size(), first.states.size());
  for (size_t at = 0; at < first.states.size(); ++at) {
    const auto& [moment, fresh] = first.states[at];
    const std::vector<e2e::ModuleDigest>& again = second.states[at].second;
    ASSERT_EQ(again.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i)
      EXPECT_EQ(again[i].digest, fresh[i].digest)
          << "at " << moment << " the second run's " << fresh[i].module << " differs from the fresh run's";
  }
}

}  // namespace

// A feature's own scene is entered without the title: the run starts in the scenario script named.
TEST(SamplePlay, StartsInTheSceneNamed) {
  SamplePlay play("start-in-scene");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(0));
  play.Step("Mina's first page, with no title before it", [] { return PageWaits(ScriptBankScenario, 0, 0); }, kLook,
            [&] { EXPECT_EQ(PageText(0), "「おはよう、ソラ。/r/s今日はいい天気だね。」"); });
  EXPECT_EQ(play.Run(60000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// Scene 12: the sea of a JPEG background movie rolls behind a page, a frame each composed frame, and
// stands still when the movie is released.
TEST(SamplePlay, PlaysAJpegMovieBehindAPage) {
  SamplePlay play("sea-movie");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(12));
  uint64_t early = 0;
  // The next-frame index names the movie frame the last composed frame showed (one before it).
  play.Step("the first page waits over the movie",
            [] { return PageWaits(ScriptBankScenario, 12, 0) && gLayers[LayerBackground].speed == 4; }, 0, [&] {
              EXPECT_EQ(gBackgroundMode, 0x800);
              EXPECT_EQ(gLayers[LayerObjects].flags, 1);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "sea-movie-1"));
              early = e2e::FrameDigest(play.LastFrame());
            });
  play.Step("the waves have rolled on", [] { return gLayers[LayerBackground].speed == 12; }, 0, [&] {
    EXPECT_TRUE(PageWaits(ScriptBankScenario, 12, 0));
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "sea-movie-2"));
    EXPECT_NE(e2e::FrameDigest(play.LastFrame()), early) << "the movie does not move";
    play.Click(kPageX, kPageY);
  });
  PixelBuffer still;
  play.Step("the sea stands still behind the second page", [] { return PageWaits(ScriptBankScenario, 12, 1); },
            kLook, [&] {
              EXPECT_EQ(gBackgroundMode, 1);
              EXPECT_EQ(gJpegClips[0], 0);
              EXPECT_TRUE(MatchesGolden(play.LastFrame(), "sea-still"));
              still = gFrameBuffer;
            });
  play.Step("half a second later it is the same picture", [] { return true; }, 500, [&] {
    // Only the click-wait icon moves on a page that waits.
    EXPECT_TRUE(OnlyTheIconChanged(still, gFrameBuffer));
    play.Click(kPageX, kPageY);
  });
  // The story goes on to the hill, the movie closed for good.
  play.Step("the story goes on after the sea", [] { return PageWaits(ScriptBankScenario, 18, 0); }, kLook,
            [] { EXPECT_NE(gBackgroundMode, 0x800); });
  EXPECT_EQ(play.Run(60000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}

// Where frame `frame` of the sea movie's clip 0 lies in the file, and its size.
std::pair<size_t, size_t> SeaFrame(const std::vector<uint8_t>& file, int frame) {
  auto hex = [&](size_t at, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      const uint8_t b = file[at + size_t(i)];
      v = v * 16 + uint32_t(b > 63 ? b - 87 : b - 48);
    }
    return v;
  };
  const size_t clip = hex(0, 8) ^ odnkit::kJpegMovieIndexMask;
  const size_t last = hex(clip + 192, 4) ^ odnkit::kJpegMovieCountMask;
  size_t at = clip + 196 + 6 * (last + 1);
  for (int f = 0; f < frame; ++f) at += hex(clip + 196 + 6 * size_t(f), 6) ^ odnkit::kJpegMovieSizeMask;
  return {at, hex(clip + 196 + 6 * size_t(frame), 6) ^ odnkit::kJpegMovieSizeMask};
}

// A player's copy with two damaged frames: one no JPEG at all, one with its coded data overwritten. The
// movie plays on over them, page and all.
TEST(SamplePlay, PlaysOnOverDamagedMovieFrames) {
  SamplePlay play("sea-movie-damaged");
  if (!play.ready()) GTEST_FAIL() << play.error();
  ASSERT_TRUE(play.StartInScene(12));
  const std::filesystem::path movie = play.game() / "mv" / "sea.dat";
  std::vector<uint8_t> file = odnkit::ReadFileBytes(movie).value();
  const auto [headAt, headSize] = SeaFrame(file, 3);
  file[headAt] = 0;
  const auto [bodyAt, bodySize] = SeaFrame(file, 7);
  std::fill(file.begin() + long(bodyAt + bodySize / 3), file.begin() + long(bodyAt + bodySize * 2 / 3),
            uint8_t(0x5A));
  ASSERT_TRUE(odnkit::WriteFileBytes(movie, file));
  std::vector<int32_t> seen;
  play.Step("the page waits over the movie", [] { return PageWaits(ScriptBankScenario, 12, 0); }, 0, [] {});
  // Two seconds: the 16-frame clip loops about four times through its damaged frames.
  for (int tick = 0; tick < 20; ++tick)
    play.Step("the movie goes on", [] { return true; }, 100, [&] {
      EXPECT_EQ(gBackgroundMode, 0x800);
      seen.push_back(gLayers[LayerBackground].speed);
    });
  play.Step("the page still waits", [] { return true; }, 0, [&] {
    EXPECT_TRUE(PageWaits(ScriptBankScenario, 12, 0));
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 8) << "the movie stopped";
    play.Click(kPageX, kPageY);
  });
  play.Step("the next page", [] { return PageWaits(ScriptBankScenario, 12, 1); }, kLook, [] {});
  EXPECT_EQ(play.Run(60000), 0);
  EXPECT_TRUE(play.finished()) << "waiting for: " << play.waitingStep();
}
