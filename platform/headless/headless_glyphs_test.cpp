/*
 * Checks the artificial glyphs through the font interface: their metrics and levels, the overrides
 * a test can set, and the virtual time that rendering costs. The source is shared by the whole
 * process, so each test starts by installing a fresh backend. Two tests install again midway to
 * show that overrides and cost do not carry over.
 */
#include "platform/headless_glyphs.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/headless_costs.h"

namespace {

using platform::GlyphBitmap;

// Returns null when the source refuses the request. The face name has no influence on the boxes;
// it only comes back in the recorded request.
std::unique_ptr<platform::GlyphFont> MakeFont(int height) {
  return platform::CreateGlyphFont({height, 400, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"});
}

TEST(HeadlessGlyphs, BoxesHaveABorderAtLevelEightAndFixedMetrics) {
  platform::InstallHeadless();
  auto font = MakeFont(24);
  ASSERT_TRUE(font);
  // No ascent is set, so it is the height less 3.
  EXPECT_EQ(font->Ascent(), 21);
  EXPECT_EQ(font->Height(), 24);

  struct Case { uint16_t code; uint32_t w, h; int32_t originX, originY; int16_t advance; int pitch; };
  // At height 24 the wide box is 24 - 4 = 20 square and the narrow one 12 - 2 = 10 across, whose
  // rows are padded to a pitch of 12. originY is the ascent 21 less 2.
  const Case kCases[] = {
      {0x8AF9, 20, 20, 2, 19, 24, 20},  // 既
      {0x0041, 10, 20, 1, 19, 12, 12},  // A
      {0x8140, 0, 0, 0, 0, 24, 0},      // ideographic space: no ink
      {0x0020, 0, 0, 0, 0, 12, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    GlyphBitmap g;
    ASSERT_TRUE(font->RenderGlyph(c.code, g));
    EXPECT_EQ(g.metrics.blackBoxX, c.w);
    EXPECT_EQ(g.metrics.blackBoxY, c.h);
    EXPECT_EQ(g.metrics.originX, c.originX);
    EXPECT_EQ(g.metrics.originY, c.originY);
    EXPECT_EQ(g.metrics.cellIncX, c.advance);
    EXPECT_EQ(g.pitch, c.pitch);
    ASSERT_EQ(g.levels.size(), size_t(c.pitch) * c.h);
    // A space has no levels, so the indexing below would run past the end.
    if (c.w == 0) continue;
    EXPECT_EQ(g.levels[0], 8);
    // Row 1, column 1 is the first pixel inside the border.
    EXPECT_EQ(g.levels[size_t(g.pitch) + 1], 16);
    EXPECT_EQ(g.levels[size_t(g.pitch) * (c.h - 1) + c.w - 1], 8);
  }
  // Pairs that are not Shift-JIS characters are not rendered, like a real font.
  GlyphBitmap g;
  EXPECT_FALSE(font->RenderGlyph(0x4142, g));
}

TEST(HeadlessGlyphs, TestControlsApplyToFontsAlreadyMadeAndResetOnInstall) {
  platform::InstallHeadless();
  // Made before the overrides are set, to show that they reach an existing font.
  auto font = MakeFont(20);
  ASSERT_TRUE(font);
  platform::HeadlessGlyphSource& source = platform::HeadlessGlyphs();
  source.SetBoxWidth(0x8175, 7);  // 「
  source.SetMissing(0x82A0);      // あ
  GlyphBitmap custom;
  custom.metrics = {1, 2, 0, 5, 20, 0};
  custom.pitch = 4;
  // Two rows of four bytes, to be handed back exactly as given.
  custom.levels = {7, 0, 0, 0, 9, 0, 0, 0};
  source.SetGlyph(0x8142, custom);  // 。
  source.SetAscent(15);

  GlyphBitmap g;
  ASSERT_TRUE(font->RenderGlyph(0x8175, g));
  EXPECT_EQ(g.metrics.blackBoxX, 7u);
  EXPECT_EQ(g.metrics.blackBoxY, 16u);
  // Centred: (20 - 7) / 2 = 6. The next value is the set ascent, 15 - 2 = 13.
  EXPECT_EQ(g.metrics.originX, 6);
  EXPECT_EQ(g.metrics.originY, 13);
  EXPECT_EQ(g.pitch, 8);
  EXPECT_FALSE(font->RenderGlyph(0x82A0, g));
  // g still held the box rendered before, so this shows that a failed render clears it.
  EXPECT_TRUE(g.levels.empty());
  ASSERT_TRUE(font->RenderGlyph(0x8142, g));
  EXPECT_EQ(g.levels, custom.levels);
  EXPECT_EQ(font->Ascent(), 15);

  // Rendering adds no request; only making a font does.
  ASSERT_EQ(source.requests().size(), 1u);
  EXPECT_EQ(source.requests()[0].height, 20);
  EXPECT_EQ(source.requests()[0].weight, 400);
  EXPECT_EQ(source.requests()[0].faceSjis, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
  source.SetCreateFails(true);
  EXPECT_FALSE(MakeFont(24));

  platform::InstallHeadless();
  // The reference stays valid, since installing resets the one source instead of replacing it.
  EXPECT_TRUE(source.requests().empty());
  auto fresh = MakeFont(20);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Ascent(), 17);
  EXPECT_TRUE(fresh->RenderGlyph(0x82A0, g));
}

// A slow machine's glyphs: the virtual clock moves on by whole milliseconds as rendered glyphs add
// up, and a new backend renders for free again.
TEST(HeadlessGlyphs, EachRenderedGlyphCostsItsShareOfTheClock) {
  platform::InstallHeadless();
  auto font = MakeFont(20);
  ASSERT_TRUE(font);
  platform::SetHeadlessGlyphCost(300);
  const uint32_t start = platform::TimeMs();
  GlyphBitmap g;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(font->RenderGlyph(0x82A0, g));
  EXPECT_EQ(platform::TimeMs() - start, 0u) << "900 microseconds make no millisecond yet";
  ASSERT_TRUE(font->RenderGlyph(0x82A0, g));
  // The fourth glyph makes 1200 microseconds: one millisecond passes and 200 are carried over.
  EXPECT_EQ(platform::TimeMs() - start, 1u);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(font->RenderGlyph(0x82A0, g));
  // Ten glyphs come to exactly 3000 microseconds, so no remainder was lost on the way.
  EXPECT_EQ(platform::TimeMs() - start, 3u);

  platform::InstallHeadless();
  auto fresh = MakeFont(20);
  const uint32_t again = platform::TimeMs();
  // Ten glyphs at the old cost would have moved the clock by 3 ms.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(fresh->RenderGlyph(0x82A0, g));
  EXPECT_EQ(platform::TimeMs() - again, 0u);
}

}  // namespace
