#include "engine/script/telop_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/message_fixture_for_tests.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

class TelopCommandsTest : public MessageTest {
 protected:
  static LayerState& Text() { return gLayers[LayerText]; }
  static LayerState& Telop() { return gLayers[LayerTelop]; }
  static std::string Caption(int kind, int hold, const std::string& text = "テロップ") {
    return "%SetTelopMessage(10,20,30,100,300,24,32," + std::to_string(kind) + "," + std::to_string(hold) + ",\"" +
           platform::Utf8ToSjis(text) + "\");";
  }
};

struct KindCase {
  int kind;
  int textSpeed;   // gOptTextSpeed
  int value2;      // tens of milliseconds a glyph (1: at once)
  bool atOnce;     // every glyph shown, the script goes on
  int32_t flags;   // of the caption text
  int32_t active;  // gActiveLayer
};

TEST_F(TelopCommandsTest, RevealKindsPaceTheCaption) {
  const KindCase kCases[] = {
      {0, 2, 1, true, LayerEffectShown, 0},
      {1, 2, 3, false, LayerEffectTextReveal, LayerText},
      {2, 2, 6, false, LayerEffectTextReveal, LayerText},
      {3, 2, 12, false, LayerEffectTextReveal, LayerText},
      {4, 0, 1, true, LayerEffectShown, 0},
      {4, 1, 3, false, LayerEffectTextReveal, LayerText},
      {4, 3, 12, false, LayerEffectTextReveal, LayerText},
      {5, 2, 0, false, 0x200, 0},
      {7, 2, 0, false, 0x200, 0},
      // Kinds without a pace would reveal at none (a division by zero): they show at once.
      {8, 2, 1, true, LayerEffectShown, 0},
      {-3, 2, 1, true, LayerEffectShown, 0},
      {1000, 2, 1, true, LayerEffectShown, 0},
  };
  for (const KindCase& c : kCases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " speed " + std::to_string(c.textSpeed));
    Clean();
    gOptFontFlag = 1;
    gOptTextSpeed = uint8_t(c.textSpeed);
    EXPECT_EQ(Run(Caption(c.kind, 0)), CommandResultContinue);
    EXPECT_EQ(Text().value5, 4);
    EXPECT_EQ(Text().value2, c.value2);
    EXPECT_EQ(Text().flags, c.flags);
    EXPECT_EQ(gActiveLayer, c.active);
    EXPECT_EQ(gScriptReady, c.atOnce ? 1 : 0);
    EXPECT_EQ(Text().speed, c.atOnce ? 4 : 0);
    EXPECT_EQ(Text().value4 != 0, !c.atOnce && c.kind < 5) << "the reveal's start";
    if (c.kind >= 5 && c.kind <= 7) {
      EXPECT_EQ(Telop().speed, c.kind == 5 ? 50 : 100);
    }
    EXPECT_EQ(Text().value0, 100);
    EXPECT_EQ(Text().value1, 300);
  }
}

TEST_F(TelopCommandsTest, CaptionColourLengthHoldAndCtrl) {
  EXPECT_EQ(Run(Caption(1, 1)), CommandResultContinue);
  EXPECT_EQ(Telop().value2, 1) << "the caption holds";
  // The colour buffer is filled blue, green, red.
  EXPECT_EQ(gTextImage[0], 30);
  EXPECT_EQ(gTextImage[1], 20);
  EXPECT_EQ(gTextImage[2], 10);
  EXPECT_EQ(gTextImage[880 * 160 * 3 - 1], 10);

  Clean();
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "あ";
  // A script string holds at most 199 bytes: 99 glyphs of two bytes, still past the cut.
  Run(Caption(0, 0, hundred));
  EXPECT_EQ(Text().value5, 78);

  // Line breaks that carry the text far below the buffer: the glyphs past its last row are not drawn
  // into anything, and the count stays within what a caption shows.
  Clean();
  std::string breaks;
  for (int i = 0; i < 90; ++i) breaks += "/r";
  gTextAlpha[880 * 160 * 3] = 0x5A;
  Run(Caption(0, 0, breaks + "あ"));
  EXPECT_LE(Text().value5, 78);
  EXPECT_EQ(gTextAlpha[880 * 160 * 3], 0x5A) << "written past the glyph buffer";

  Clean();
  h->SetKey(platform::kVkControl, true);
  Run(Caption(3, 0));
  EXPECT_EQ(Text().speed, 4) << "Ctrl shows the caption at once";
  EXPECT_EQ(gScriptReady, 1);
  h->SetKey(platform::kVkControl, false);
}

TEST_F(TelopCommandsTest, PlateComesAndGoes) {
  gLayers[LayerText].value1 = 88;
  EXPECT_EQ(Run("%SetTelopMode(0,400,0);"), CommandResultContinue);
  EXPECT_EQ(gGameMode, GameModeAnimating);
  EXPECT_EQ(Telop().flags, LayerEffectShown);
  EXPECT_EQ(Telop().alpha, 255) << "at once the plate is whole, whatever its level";
  EXPECT_EQ(Telop().image, 255) << "a level past the byte is the highest level";
  EXPECT_EQ(Telop().value1, 88);
  EXPECT_EQ(gSystemLock, 1);
  EXPECT_EQ(gWindowState, 0);

  Run(Caption(0, 0));
  EXPECT_EQ(Run("%EndTelopMode(22,0);"), CommandResultContinue);
  EXPECT_EQ(gGameMode, 22);
  EXPECT_EQ(Telop().flags, 0);
  EXPECT_EQ(gSystemLock, 0);
  EXPECT_EQ(Text().value1, 88) << "the message text's place comes back";
  EXPECT_EQ(gScriptReady, 1);

  Clean();
  // A minus sign starts the next argument: this is picture 0, level -20, speed 2.
  EXPECT_EQ(Run("%SetTelopMode(0-20,2);"), CommandResultYield);
  EXPECT_EQ(Telop().flags, LayerEffectFadeIn);
  EXPECT_EQ(Telop().image, 0);
  EXPECT_EQ(Telop().speed, 2800);
  EXPECT_EQ(gScriptReady, 0);
  EXPECT_EQ(Run("%EndTelopMode(0,3);"), CommandResultYield);
  EXPECT_EQ(Telop().flags, LayerEffectFadeOut);
  EXPECT_EQ(Telop().speed, 4500);
}

struct EraseCase {
  int speed, effect, hold;
  int32_t flags;     // of both records, or of the caption when the text's differ
  int32_t textFlags;
  int32_t telopSpeed;
  int32_t holdValue;  // LayerTelop value2 afterwards
  int result;
};

TEST_F(TelopCommandsTest, EraseEffects) {
  const EraseCase kCases[] = {
      {0, 1, 1, 0, 0, 0, 0, CommandResultContinue},
      {1, 0, 0, 0x10, 0x10, 1593, 0, CommandResultYield},
      {2, 1, 0, 0x20, 0x20, 2800, 0, CommandResultYield},
      {3, 2, 0, 0x80, 0x80, 12, 0, CommandResultYield},
      {3, 2, 1, 0x80, 0x80, 6, 1, CommandResultYield},
      {3, 2, 5, 0x80, 0x80, 3, 1, CommandResultYield},
      {9, 3, 1, 0x100, 0x100, 75, 1, CommandResultYield},
      {9, 3, 0, 0x100, 0x100, 100, 0, CommandResultYield},
      // Ten digits wrap past the int range to -1: a code beyond 1 to 3, erased at the fastest pace.
      {-1, 0, 0, 0x10, 0x10, 6200, 0, CommandResultYield},
      {1, 7, 2, 0, 0, 1593, 1, CommandResultYield},
  };
  for (const EraseCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.speed) + "," + std::to_string(c.effect) + "," + std::to_string(c.hold));
    Clean();
    Telop().flags = LayerEffectShown;
    Text().flags = LayerEffectShown;
    const std::string speed = c.speed < 0 ? std::to_string(uint32_t(c.speed)) : std::to_string(c.speed);
    const std::string statement = "%EraseTelopMessage(" + speed + "," + std::to_string(c.effect) +
                                  "," + std::to_string(c.hold) + ");";
    EXPECT_EQ(Run(statement), c.result);
    if (c.effect == 7) {
      EXPECT_EQ(Telop().flags, LayerEffectShown) << "no effect bits";
    } else {
      EXPECT_EQ(Telop().flags, c.flags);
      EXPECT_EQ(Text().flags, c.textFlags);
    }
    EXPECT_EQ(Telop().speed, c.telopSpeed);
    EXPECT_EQ(Telop().value2, c.holdValue);
  }
  // Ctrl ends an erase without hold at once.
  Clean();
  h->SetKey(platform::kVkControl, true);
  Run("%EraseTelopMessage(2,1,0);");
  EXPECT_EQ(Telop().flags, LayerEffectShown);
  EXPECT_EQ(Text().flags, 0);
  EXPECT_EQ(gScriptReady, 1);
  h->SetKey(platform::kVkControl, false);
}

}  // namespace
