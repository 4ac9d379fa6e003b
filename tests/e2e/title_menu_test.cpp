// The sample's title menu played headless as a player meets it: the pointer over a button lights it
// with one hover sound, leaving puts it out, the sparkle of the title animation moves over the title,
// the quit button asks through the confirm box and "no" brings the menu back, and the start button
// enters the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/app/shell.h"
#include "engine/media/audio.h"
#include "engine/screens/confirm_box.h"
#include "engine/script/play_state.h"
#include "engine/script/script_bank.h"
#include "engine/state/menu_records.h"
#include "platform/audio.h"
#include "tests/e2e/golden_frames.h"
#include "tests/e2e/sample_play.h"

namespace {

using e2e::MatchesGolden;
using e2e::SamplePlay;

// The engine's own interface sound, counted each time it is started.
class CountedSound : public platform::SoundBuffer {
 public:
  explicit CountedSound(platform::SoundBufferPtr inner) : inner_(std::move(inner)) {}
  uint32_t Size() const override { return inner_->Size(); }
  int Channels() const override { return inner_->Channels(); }
  int Frequency() const override { return inner_->Frequency(); }
  bool Write(uint32_t offset, std::span<const uint8_t> bytes) override { return inner_->Write(offset, bytes); }
  bool Read(uint32_t offset, std::span<uint8_t> bytes) const override { return inner_->Read(offset, bytes); }
  void Play(bool looping) override {
    ++plays;
    inner_->Play(looping);
  }
  void Stop() override { inner_->Stop(); }
  bool SetCurrentPosition(uint32_t bytes) override { return inner_->SetCurrentPosition(bytes); }
  Cursors GetCurrentPosition() const override { return inner_->GetCurrentPosition(); }
  uint32_t Status() const override { return inner_->Status(); }
  bool SetVolume(int32_t v) override { return inner_->SetVolume(v); }
  int32_t Volume() const override { return inner_->Volume(); }
  bool SetPan(int32_t pan) override { return inner_->SetPan(pan); }
  int32_t Pan() const override { return inner_->Pan(); }
  int plays = 0;

 private:
  platform::SoundBufferPtr inner_;
};

bool Lit() { return (gLayers[LayerMenuHighlight].flags & LayerEffectShown) != 0; }

// The sum of a pixel's colour in a top-down frame.
int Brightness(const platform::KeptFrame& frame, int x, int y) {
  const uint8_t* p = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
  return int(p[0]) + p[1] + p[2];
}

// The sparkle's path over the title: its first step drifts right from (100, 90), its second down and
// right from (280, 90), 32 x 32 each.
bool OnSparklePath(int x, int y) { return x >= 96 && x < 440 && y >= 86 && y < 190; }

// How two frames of the title differ: inside the sparkle's path and outside it.
struct Changes {
  int onPath = 0, elsewhere = 0;
};
Changes Compare(const platform::KeptFrame& a, const platform::KeptFrame& b) {
  Changes c;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
      if (!std::equal(&a.bgra[at], &a.bgra[at] + 3, &b.bgra[at])) ++(OnSparklePath(x, y) ? c.onPath : c.elsewhere);
    }
  return c;
}

}  // namespace

TEST(SamplePlay, TitleMenuLightsItsButtonsAndStartsTheScene) {
  SamplePlay play("title-menu");
  if (!play.ready()) GTEST_FAIL() << play.error();
  std::shared_ptr<CountedSound> hover, click;
  platform::KeptFrame still;
  // A point on the start button's face, clear of its lettering.
  const int faceX = 80, faceY = 308;
  int unlit = 0;

  play.Step("the title menu waits", e2e::TitleMenuWaits, 300, [&] {
    std::lock_guard lock(gEngineLock);
    EXPECT_EQ(gLayers[LayerObjectAnime].flags, 1) << "the title animation does not run";
    EXPECT_EQ(gTitleAnimations[0].state & 3, gTitleAnimations[0].state) << "the sparkle is neither moving nor pausing";
    EXPECT_FALSE(Lit());
    EXPECT_TRUE(MatchesGolden(play.LastFrame(), "title"));
    still = play.LastFrame();
    unlit = Brightness(still, faceX, faceY);
    // The interface sounds, counted from here on.
    hover = std::make_shared<CountedSound>(gHoverSoundBuffer);
    click = std::make_shared<CountedSound>(gClickSoundBuffer);
    gHoverSoundBuffer = hover;
    gClickSoundBuffer = click;
    play.MovePointer(faceX, faceY);
  });
  play.Step("the start button is lit", Lit, 600, [&] {
    EXPECT_TRUE(e2e::TitleMenuWaits());
    const LayerState& h = gLayers[LayerMenuHighlight];
    EXPECT_EQ((std::array<int32_t, 6>{h.value0, h.value1, h.value4, h.value5, h.value2, h.value3}),
              (std::array<int32_t, 6>{60, 300, 152, 28, 256, 272}));
    EXPECT_EQ(hover->plays, 1) << "the hover sound is not played once while the pointer stays";
    const platform::KeptFrame lit = play.LastFrame();
    EXPECT_GT(Brightness(lit, faceX, faceY), unlit + 60) << "the lit look is not drawn";
    EXPECT_TRUE(MatchesGolden(lit, "title-start-lit"));
    // The sparkle has moved on since the title came; nothing else of the title changed but the button.
    const Changes c = Compare(still, lit);
    EXPECT_GT(c.onPath, 100) << "the sparkle does not move";
    play.MovePointer(faceX + 2, faceY + 3);  // within the button
    play.MovePointer(400, 200, 300);         // off every button
  });
  play.Step("leaving puts the light out", [] { return !Lit(); }, 300, [&] {
    EXPECT_EQ(hover->plays, 1) << "moving within the button sounded again";
    const platform::KeptFrame frame = play.LastFrame();
    EXPECT_EQ(Brightness(frame, faceX, faceY), unlit);
    const Changes c = Compare(still, frame);
    EXPECT_EQ(c.elsewhere, 0) << "the title changed outside the sparkle's path";
    EXPECT_GT(c.onPath, 100);
    play.ClickTitleButton(4);  // quit
  });
  play.Step("quit asks first", [] { return gGameMode == GameModeConfirm; }, 300, [&] {
    EXPECT_EQ(gConfirmAction, int(ConfirmAction::Quit));
    EXPECT_GE(hover->plays, 2) << "the quit button was passed over without a sound";
    // The box alone: its band across the middle of the screen.
    EXPECT_TRUE(MatchesGolden(e2e::Cropped(play.LastFrame(), 0, 252, 800, 96), "confirm-quit"));
    play.Click(503, 317);  // no
  });
  play.Step("no brings the menu back",
            [] { return gGameMode == GameModeMenu && gScriptIndex == 6 && !gScriptReady && gMenuButtons[0].flags != 0; },
            300, [&] {
    EXPECT_EQ(gGameMode, GameModeMenu);
    EXPECT_EQ(gLayers[LayerObjects].flags, 1);
    EXPECT_EQ(gQuitRequested, 0);
    click->plays = 0;
    play.ClickTitleButton(0);
  });
  play.Step("start enters the scene", [] { return gActiveBank == ScriptBankScenario && gScriptIndex == 0; }, 300, [&] {
    EXPECT_EQ(click->plays, 1) << "the click sound";
    std::lock_guard lock(gEngineLock);
    EXPECT_EQ(gLayers[LayerObjectAnime].flags, 0) << "the sparkle follows into the scene";
    EXPECT_EQ(gMenuButtons[0].flags, 0) << "the menu stays behind the scene";
    EXPECT_EQ(gScreenObjects[0].state, 0);
    gHoverSoundBuffer.reset();
    gClickSoundBuffer.reset();
  });

  EXPECT_EQ(play.Run(60'000), 0);
  EXPECT_TRUE(play.finished()) << "the run ended while step " << play.waitingStep() << " waited";
}
