/*
 * Draws the parts of a frame that depend on the game mode, mostly by cutting rectangles from the
 * parts sheet and blending them into the frame buffer. The entry functions at the end read the
 * mode and layer flags and pick a drawing pass, which takes its positions from shared records such
 * as gScreenObjects, gMenuButtons and gLayers. Several passes also advance the animation they
 * show, usually after drawing it, so running one twice for the same frame makes that animation go
 * twice as fast. The choice timers are stepped from here too, at the end of DrawCountdown.
 */
#include "engine/core/adventure_objects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/core/animations.h"
#include "engine/core/blit.h"
#include "engine/core/compositor.h"
#include "engine/core/frame_buffers.h"
#include "engine/core/layers.h"
#include "engine/core/play_modes.h"
#include "engine/core/settings_files.h"
#include "engine/state/menu_records.h"
#include "engine/state/play_state.h"
#include "engine/state/timed_choice.h"
#include "engine/state/unlock_flags.h"
#include "engine/state/window_layout.h"
#include "platform/clock.h"

namespace {

// ---- pictures -------------------------------------------------------------------------------------

ConstPixelView Screen(const PixelBuffer& buffer) { return ScreenView(buffer); }
ConstPixelView Sheet() { return Screen(gPartsImage); }
ConstPixelView SheetMask() { return Screen(gPartsMask); }
PixelView Frame() { return ScreenView(gFrameBuffer); }

// A rectangle of the parts sheet, screen rows y .. y + h - 1 from source rows srcY .. srcY + h - 1.
// Positions come from scripts and save files; a rectangle far outside every picture draws nothing.
constexpr int64_t kFar = 1 << 24;
bool Near(int64_t x, int64_t y, int64_t w, int64_t h, int64_t srcX, int64_t srcY) {
  for (int64_t v : {x, y, srcX, srcY})
    if (v < -kFar || v > kFar) return false;
  return w > 0 && h > 0 && w <= kFar && h <= kFar;
}

void DrawPart(int64_t x, int64_t y, int64_t w, int64_t h, int64_t srcX, int64_t srcY, int alpha) {
  // Arguments are 64-bit so that sums of two 32-bit record fields reach this test without
  // wrapping. Once it has passed, the casts to int below lose nothing, since kFar is 2 to the
  // 24th.
  if (!Near(x, y, w, h, srcX, srcY)) return;
  BlendRectMasked(Frame(), int(x), int(y), int(w), int(h), Sheet(), SheetMask(), int(srcX), int(srcY), alpha);
}

// The same with one row more: screen rows y - 1 .. y + h - 1 from source rows srcY - 1 onward.
void DrawPartRowMore(int64_t x, int64_t y, int64_t w, int64_t h, int64_t srcX, int64_t srcY, int alpha) {
  // A height of 0 still gives one row here, because h + 1 is passed on; a width of 0 draws
  // nothing.
  DrawPart(x, y - 1, w, h + 1, srcX, srcY - 1, alpha);
}

void DrawObject(const ScreenObject& o, int alpha) {
  DrawPart(o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, alpha);
}
void DrawObjectRowMore(const ScreenObject& o, int alpha) {
  DrawPartRowMore(o.x, o.y, o.width, o.height, o.sourceX, o.sourceY, alpha);
}

void DrawHighlight(const LayerState& h, int alpha) {
  // The layer's value fields hold the screen position in 0 and 1, the sheet position in 2 and 3,
  // and the size in 4 and 5, which is not the argument order of DrawPart.
  DrawPart(h.value0, h.value1, h.value4, h.value5, h.value2, h.value3, alpha);
}

// Counters and positions of damaged records stop at the ends of the 32-bit range.
int32_t Narrow(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// At the 32-bit maximum the counter stays where it is instead of wrapping to a negative value.
int32_t Next(int32_t v) { return Narrow(int64_t(v) + 1); }

bool Shown(const LayerState& layer) { return (layer.flags & LayerEffectShown) != 0; }
bool On(const LayerState& layer) { return layer.flags != 0; }

int Level(int32_t alpha) { return std::clamp<int32_t>(alpha, 0, 255); }

// One segment of the caption strip that menus and choices render their texts into: 880 pixels a
// row, rows from the top, `rows` rows per item. Cut to what the buffer holds.
ConstPixelView CaptionSegment(int item, int rows) {
  constexpr size_t kRowBytes = size_t(kTextImageWidth) * 3;
  // A negative item wraps to a huge unsigned number here, which is defined, and the next line
  // rejects it before the offset is used. Item 2 with 24 rows starts at strip row 48.
  const size_t start = size_t(item) * size_t(rows) * kRowBytes;
  if (item < 0 || rows <= 0 || start >= gTransitionMask.size()) return {};
  // A segment that runs past the buffer's end is shortened to the whole rows that remain, so
  // callers may get fewer rows than they asked for, or an empty view.
  const size_t fit = std::min<size_t>(size_t(rows), (gTransitionMask.size() - start) / kRowBytes);
  if (fit == 0) return {};
  ConstPixelView view{gTransitionMask.data() + start, kTextImageWidth, int(fit)};
  view.topDown = true;
  return view;
}

// A w x h piece of a text mask at (maskX, maskY), coloured from the sheet at (colourX, colourY).
void DrawMaskedText(int64_t x, int64_t y, int w, int h, ConstPixelView mask, int maskX, int maskY, int colourX,
                    int colourY) {
  // The source position is passed as 0 because the callers here derive mask and colour offsets
  // from constants, loop counters and the frame width; the screen position is what comes from
  // records.
  if (!Near(x, y, w, h, 0, 0)) return;
  BlitSource source;
  source.colour = Sheet();
  source.x = colourX;
  source.y = colourY;
  source.mask = mask;
  source.maskX = maskX;
  source.maskY = maskY;
  BlendRect(Frame(), int(x), int(y), w, h, source, 255);
}

bool OmakeUnlocked(int32_t page, int32_t index) {
  // A page or index outside the table counts as locked, so DrawExtraMenu gives such a button its
  // locked look.
  if (page < 0 || page >= kOmakePages || index < 0 || index >= kOmakeFlagsPerPage) return false;
  return gOmakeFlags[size_t(page)][size_t(index)] != 0;
}

int64_t Now() { return platform::TimeMs(); }

// The frame of an icon that changes every 100 ms since `since`, 0 to 3.
int IconFrame(int64_t elapsed) {
  const int64_t f = (elapsed / 100) % 4;
  // The remainder of a negative number is negative in C++, so a start time in the future needs the
  // 4 added: -150 ms gives -1 and then frame 3.
  return int(f < 0 ? f + 4 : f);
}

// ---- number rule ----------------------------------------------------------------------------------

// The digits of the picture stand side by side from its source x, each one width wide.
void DrawNumber(const ScreenObject& o) {
  // Values outside 0 to 999 show as the nearest end. With width 8 at x 100, 42 puts its 4 at 110
  // and its 2 at 120.
  const int64_t n = std::clamp<int32_t>(o.number, 0, 999);
  const int64_t w = o.width;
  auto digit = [&](int64_t d, int64_t x) { DrawPart(x, o.y, w, o.height, o.sourceX + d * w, o.sourceY, 255); };
  const int64_t tens = n / 10 % 10, ones = n % 10;
  if (n >= 100) digit(n / 100, o.x);
  // A zero in the tens place is drawn once there is a hundreds digit: 105 keeps its middle zero,
  // while 5 shows the ones digit alone.
  if (n >= 100 || tens != 0) digit(tens, o.x + w / 2 + 6);
  digit(ones, o.x + w + 12);
}

// ---- slide-in -------------------------------------------------------------------------------------

// One step of the live rectangle `s` towards the object `o`; true when the motion is done.
bool StepSlide(ScreenObject& s, const ScreenObject& o) {
  // The target's extra selects the motion and the live rectangle's extra is the step in pixels.
  // Kinds 0 to 3 go through three phases: move to the screen edge, uncover the picture there, then
  // travel to the target. A call performs one step of one phase, and a further call after the last
  // step reports the end.
  const int32_t kind = o.extra;
  const int64_t p = s.extra;
  const int64_t w = gFrameWidth;
  // A step of 0 or less would never arrive, and the parts effect waits for every object.
  if (kind >= 0 && kind <= 3 && p <= 0) return true;
  switch (kind) {
    case 0:  // from the right
      if (s.x > w) {
        s.x = Narrow(std::max<int64_t>(s.x - p, w));
      } else if (s.width < o.width) {
        s.width = Narrow(std::min<int64_t>(int64_t(s.width) + p, o.width));
        // While the picture is uncovered its left edge moves in as its width grows, so the
        // right-hand side stays at the screen edge.
        s.x = Narrow(std::max<int64_t>(s.x - p, o.x));
      } else {
        if (s.x <= o.x) return true;
        s.x = Narrow(s.x - p);
      }
      return false;
    case 1:  // from the left
      if (s.x < 0) {
        s.x = Narrow(std::min<int64_t>(s.x + p, 0));
      } else if (o.sourceX < s.sourceX) {
        // The width grows while the source x moves back, with x held at 0, so the picture's right
        // part appears first. From x -40, width 0 and source x 40 towards x 0, width 40 and source
        // x 0, a step of 20 takes two calls to reach the edge, two to uncover, and a fifth returns
        // true.
        s.width = Narrow(std::min<int64_t>(int64_t(s.width) + p, o.width));
        s.sourceX = Narrow(std::max<int64_t>(s.sourceX - p, o.sourceX));
      } else {
        // The motion ends without taking a step that would reach or pass the target. The remaining
        // gap closes because DrawSlide's state change makes the target itself be drawn from the
        // next frame.
        if (s.x >= o.x || s.x + p >= o.x) return true;
        s.x = Narrow(s.x + p);
      }
      return false;
    case 2:  // from the top
      if (s.y < 0) {
        s.y = Narrow(std::min<int64_t>(s.y + p, 0));
      } else if (o.sourceY < s.sourceY) {
        // A last step larger than what is left sets source and height to the target's values, so
        // no rows above the picture are shown. With 40 rows to uncover and a step of 30, the
        // height goes 30, then 40.
        if (s.sourceY - p < o.sourceY) {
          s.sourceY = o.sourceY;
          s.height = o.height;
        } else {
          s.height = Narrow(s.height + p);
          s.sourceY = Narrow(s.sourceY - p);
        }
      } else {
        if (s.y >= o.y || s.y + p > o.y) return true;
        s.y = Narrow(s.y + p);
      }
      return false;
    case 3:  // from the bottom
      // The rectangle first comes up to row 600 exactly; from there its top rises by the step as
      // its height grows by the same amount.
      if (s.y >= 601) {
        s.y = Narrow(std::max<int64_t>(s.y - p, 600));
      } else if (s.height < o.height) {
        s.y = Narrow(s.y - p);
        s.height = Narrow(std::min<int64_t>(int64_t(s.height) + p, o.height));
      } else {
        if (s.y <= o.y || s.y - p < o.y) return true;
        s.y = Narrow(s.y - p);
      }
      return false;
    case 4:  // leftwards after a delay
    case 5:  // rightwards after a delay
      // For kinds 4 and 5 the live rectangle's number is a delay in frames. After it the speed is
      // fixed at 2 pixels a frame, because extra holds the fade level for these kinds: a delay of
      // 3 and a way of 20 pixels take 3 + 10 + 1 calls.
      if (s.number > 0) {
        --s.number;
        return false;
      }
      if (kind == 4 ? s.x <= o.x : s.x >= o.x) return true;
      s.x = Narrow(int64_t(s.x) + (kind == 4 ? -2 : 2));
      return false;
    default:
      // No motion is known for the kind: the object stands at once rather than never.
      return true;
  }
}

void DrawSlide(ScreenObject& o, ScreenObject& s) {
  int alpha = 255;
  // A level of 0 means the object moves without a fade and stays opaque. Any other level rises by
  // 15 before the draw, up to 255, and a negative one starts from 0.
  if ((o.extra == 4 || o.extra == 5) && s.extra != 0) {
    s.extra = int32_t(std::min<int64_t>(int64_t(std::max<int32_t>(s.extra, 0)) + 15, 255));
    alpha = s.extra;
  }
  // The test looks at the top left corner alone, so a rectangle whose corner is still off the
  // screen moves on undrawn.
  const bool inside = s.x >= 0 && s.x < gFrameWidth && s.y >= 0 && s.y < gFrameHeight;
  if (inside) DrawObject(s, alpha);
  // The draw uses the position before this step. Setting the state to 1 replaces all its bits,
  // which ends the slide and hands the object to the plain drawing.
  if (StepSlide(s, o)) o.state = 1;
}

// ---- group 1 --------------------------------------------------------------------------------------

void DrawMenuObjects() {
  for (size_t i = 0; i < gScreenObjects.size(); ++i) {
    ScreenObject& o = gScreenObjects[i];
    if (o.state & 2) DrawNumber(o);
    if (o.state & 1) DrawObject(o, 255);
    // This test has to stay after the one for bit 1: a slide that ends here sets that bit, and in
    // the other order the object would be drawn twice in the same frame.
    if (o.state & 4) DrawSlide(o, gScreenObjectStarts[i]);
  }
}

bool Wide() { return gFrameWidth != 640; }

void DrawSlotPreview() {
  const bool wide = Wide();
  const int left = wide ? 518 : 365, top = wide ? 128 : 48;
  BlendRectPlain(Frame(), left, top, 256, 192, ViewOf(std::as_const(gScreenPartsImage), 256, 192), 0, 0, 255);
  const ConstPixelView text = TextView(gTextImage), alpha = TextView(gTextAlpha);
  const int count = std::clamp<int32_t>(gLayers[LayerText].value5, 0, 256);
  for (int i = 0; i < count; ++i) {
    // The text image holds 26 glyphs a row, and the last column is cut wider than the others. On a
    // wide frame glyph 27 is column 1 of row 1: it comes from (32, 32) and goes to (559, 372).
    const int j = i % 26, l = i / 26;
    if (wide)
      BlendRectMasked(Frame(), 540 + 19 * j, 337 + 35 * l, j == 25 ? 48 : 32, 33, text, alpha, 32 * j, 32 * l, 255);
    else
      BlendRectMasked(Frame(), 410 + 20 * j, gFrameHeight - 221 + 24 * l, j == 25 ? 32 : 24, 21, text, alpha, 24 * j,
                      24 * l, 255);
  }
}

void DrawDigit16(int x, int64_t y, int d, bool wide) {
  DrawPart(x, y, 16, 16, (wide ? 640 : 480) + 16 * d, wide ? 584 : 42, 255);
}

void DrawLoadMenu() {
  const LayerState highlight = gLayers[LayerMenuHighlight];
  const bool wide = Wide();
  if (Shown(highlight)) {
    DrawHighlight(highlight, 255);
    // The highlight's speed field is the index of the hovered button. Buttons 0 to 13 are the
    // slots with a preview; -1 and the buttons from 14 on have none.
    if (highlight.speed >= 0 && highlight.speed < 14) DrawSlotPreview();
  }
  for (int i = 0; i < 20; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (b.flags & 2) DrawPart(b.x, b.y, b.width, b.height, int64_t(b.secondSourceX) + b.hoverSourceX, b.secondSourceY, 255);
  }
  if (gTransitionImage.size() >= 4) std::fill_n(gTransitionImage.begin(), 4, uint8_t(0xff));
  if (wide) {
    for (int i = 0; i < 14; ++i) {
      const MenuButton& b = gMenuButtons[size_t(i)];
      const ConstPixelView strip = CaptionSegment(i, 32);
      // Pieces are 32 pixels apart in the strip but 24 on the screen, so neighbours overlap and
      // the mask decides what shows. All of them take their colour from the same cell of the
      // sheet.
      for (int k = 0; k < 18; ++k) DrawMaskedText(b.x + 24 * int64_t(k), int64_t(b.y) - 1, 32, 32, strip, 32 * k, 0, 416, 552);
    }
  } else {
    for (int i = 0; i < 20; ++i) {
      const MenuButton& b = gMenuButtons[size_t(i)];
      DrawMaskedText(b.x, int64_t(b.y) - 1, 288, 21, CaptionSegment(i, 24), 0, 0, 320, 21);
    }
  }
  for (int i = 0; i < 14; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    // The number shown is the button's target plus one, added in 64 bits so that the largest
    // target cannot overflow. Target 11 on a narrow frame shows 12, with the 1 at x 12 and the 2
    // at x 26; a single digit stands between those places at 21.
    const int n = int(std::clamp<int64_t>(int64_t(b.target) + 1, 0, 99));
    const int tens = n / 10, ones = n % 10;
    const int64_t y = int64_t(b.y) + (wide ? 4 : 1);
    if (tens != 0) DrawDigit16(wide ? 16 : 12, y, tens, wide);
    DrawDigit16(tens != 0 ? (wide ? 30 : 26) : (wide ? 25 : 21), y, ones, wide);
  }
  if (gScreenObjects[0].state != 0) DrawObjectRowMore(gScreenObjects[0], 255);
}

void DrawExtraMenu() {
  for (int i = 0; i <= 30; ++i) {
    // Button i and object i belong to the same item. The button's number and value are the page
    // and index that OmakeUnlocked looks up.
    const MenuButton& b = gMenuButtons[size_t(i)];
    if ((b.flags & 2) && !OmakeUnlocked(b.number, b.value))
      DrawPartRowMore(b.x, b.y, b.width, b.height, int64_t(b.hoverSourceX) + b.width, b.hoverSourceY, 255);
    const ScreenObject& o = gScreenObjects[size_t(i)];
    // Objects are drawn here whatever their other state bits say, so a cleared record stays
    // invisible because its width is 0.
    if (o.state & 2)
      DrawNumber(o);
    else
      DrawObjectRowMore(o, 255);
  }
}

void DrawTempMovieObjects() {
  const LayerState objects = gLayers[LayerObjects];
  const int level = Level(objects.alpha);
  for (int i = 0; i < 18; ++i) {
    const ScreenObject& o = gScreenObjects[size_t(i)];
    if (o.state != 0) DrawObjectRowMore(o, level);
  }
  // Buttons 18 and 19 are the two looks of one toggle, so one of them at most is drawn. They lie
  // just past the 18 records of the loop above.
  const MenuButton& toggle = gMenuButtons[gMovieLoopStop == 0 ? 18 : 19];
  if (toggle.flags != 0)
    DrawPartRowMore(toggle.x, toggle.y, toggle.width, toggle.height, toggle.secondSourceX, toggle.secondSourceY,
                    level);
  const LayerState highlight = gLayers[LayerMenuHighlight];
  if (Shown(highlight)) DrawHighlight(highlight, level);
}

void DrawCountedMovieButtons() {
  const int level = Level(gLayers[LayerObjects].alpha);
  for (int i = 0; i < 10; ++i) {
    const MenuButton& b = gMenuButtons[size_t(i)];
    if (b.flags != 0) DrawPartRowMore(b.x, b.y, b.width, b.height, b.hoverSourceX, b.hoverSourceY, level);
  }
}

bool IsChoiceScreen(int32_t mode) {
  // GameModeAnimating has to be in this list: DrawCountdown must keep running in that mode for
  // TickChoiceTimers to count down to the slide-out.
  switch (mode) {
    case GameModeChoice2:
    case GameModeChoice3:
    case GameModeChoice4:
    case GameModeAnimating:
    case GameModeSingleChoice:
    case GameModeReplayChoice2:
    case GameModeReplayChoice3:
    case GameModeReplayChoice4:
      return true;
    default:
      return false;
  }
}

constexpr size_t kCountdownRecord = 4;
constexpr size_t kExpiredMarkRecord = 5;
constexpr int kSlideOutDelayFrames = 30;

// The expired mark grows into the count-down's box, then shakes for 16 frames.
void StepExpiredMark(ScreenObject& mark, const ScreenObject& countdown) {
  // Growth stops when another 8 rows would exceed the box. For a box 32 high the height goes 0, 8,
  // 16, 24, 32, and the next call starts the shake; extra is held at 0 until then.
  if (int64_t(mark.height) + 8 <= countdown.height) {
    mark.height += 8;
    mark.extra = 0;
    return;
  }
  // Brings a mark whose height is not a multiple of 8, or is too large, to the box's exact height.
  mark.height = countdown.height;
  if (mark.extra >= 0 && mark.extra < 16) {
    ++mark.extra;
    // The offset is taken from the count-down's row and not from the mark's own, so the shake
    // cannot drift. Odd counts move the mark down and even ones up, until count 16 leads to rest.
    mark.y = Narrow(int64_t(countdown.y) + (mark.extra % 2 != 0 ? 3 : -3));
  } else {
    mark.y = countdown.y;
  }
}

void DrawCountdown() {
  ScreenObject& countdown = gScreenObjects[kCountdownRecord];
  // The record's number field serves as the opacity of the bar and of the blinking picture.
  const int level = Level(countdown.number);
  DrawObject(countdown, level);
  ScreenObject& mark = gScreenObjects[kExpiredMarkRecord];
  if (mark.state != 0) {
    DrawObject(mark, 255);
    StepExpiredMark(mark, countdown);
  }
  const int32_t steps = countdown.kindValue1;
  if (steps > 0) {
    // The picture for odd steps lies in the 32 sheet rows directly above the bar's own source
    // rows, so moving the bar in the sheet means moving both.
    if (steps % 2 != 0) DrawPart(643, countdown.y, 112, 32, 643, int64_t(countdown.sourceY) - 32, level);
    // Marks beyond the left edge of the screen are not drawn.
    const int marks = std::min<int32_t>(steps, 40);
    // With the limit of 40 the leftmost mark stands at x 627 - 624 = 3.
    for (int i = 0; i < marks; ++i) DrawPart(627 - 16 * i, 406, 16, 20, 400, 300, 255);
  }
  // Comes last so that this frame shows the values from before the step. The timers thus advance
  // once per drawn count-down and stop when its record has state 0.
  TickChoiceTimers();
}

void DrawChoices() {
  const LayerState choice = gLayers[LayerChoice];
  if (choice.flags != 0) {
    // The layer's image field is the index of the last box minus one, so 0 means two boxes. The
    // clamp turns strongly negative values into no boxes and large ones into the end of the table.
    const int last = int(std::clamp<int64_t>(int64_t(choice.image) + 1, -1, int64_t(gScreenObjects.size()) - 1));
    for (int i = 0; i <= last; ++i) {
      const ScreenObject& box = gScreenObjects[size_t(i)];
      if (box.width == 0 || box.state == 0) continue;
      DrawObject(box, 255);
      // Speed is the number of boxes that have a text; a box from that index on shows its picture
      // alone.
      if (i >= choice.speed) continue;
      const ConstPixelView strip = CaptionSegment(i, 32);
      for (int k = 0; k < 26; ++k)
        DrawMaskedText(182 + 24 * k, int64_t(box.y) + 12, 32, 31, strip, 32 * k, 1, gFrameWidth - 32, 127);
    }
  }
  if (gScreenObjects[kCountdownRecord].state != 0) DrawCountdown();
  const LayerState highlight = gLayers[LayerMenuHighlight];
  if (Shown(highlight)) DrawHighlight(highlight, 255);
}

void DrawLinkMenu() {
  const ConstPixelView char0 = Screen(gCharImage0), mask0 = Screen(gCharMask0);
  const ConstPixelView char1 = Screen(gCharImage1), mask1 = Screen(gCharMask1);
  for (const ScreenObject& o : gScreenObjects) {
    // In the link menu bit 2 of the state selects a character image as the source, not the number
    // rule it stands for in DrawMenuObjects, and it takes precedence over bit 1. Image and mask
    // must be switched together.
    if (o.state & 2) {
      const bool second = o.extra != 0;
      BlendRectMasked(Frame(), o.x, o.y, o.width, o.height, second ? char1 : char0, second ? mask1 : mask0,
                      o.sourceX, o.sourceY, 255);
    } else if (o.state & 1) {
      DrawObject(o, 255);
    }
  }
  const LayerState highlight = gLayers[LayerMenuHighlight];
  if (Shown(highlight)) DrawHighlight(highlight, 255);
}

// ---- group 2 --------------------------------------------------------------------------------------

// The icon record of the window layout animates once per composed frame.
void DrawIconRecord(WindowLayoutItem& icon) {
  // Here extra is the number of frames, hoverSourceX how many composed frames each lasts, and
  // hoverSourceY the running count. With 4 frames of 5 the icon repeats after 20 calls. An extra
  // of 0 or less leaves a still picture.
  if (icon.extra > 0) {
    icon.hoverSourceY = Next(icon.hoverSourceY);
    if (icon.hoverSourceY >= icon.hoverSourceX) {
      icon.hoverSourceY = 0;
      icon.frame = int32_t((int64_t(std::max<int32_t>(icon.frame, 0)) + 1) % icon.extra);
    }
  }
  const int64_t frame = icon.extra > 0 ? std::clamp<int32_t>(icon.frame, 0, icon.extra - 1) : 0;
  DrawPart(icon.x, icon.y, icon.width, icon.height, icon.sourceX + int64_t(icon.width) * frame, icon.sourceY, 255);
}

void DrawClickWaitIcon(const LayerState& highlight) {
  const int f = IconFrame(Now() - highlight.image);
  // The frame of the icon comes from the clock: its rows are said to move. (The icon record steps
  // its own frame in the window's records, which changes the frame's key instead.)
  if (!Wide()) {
    if (gClickWait != 0) {
      NoteRowsThatMove(447, 32);
      DrawPart(601, 447, gLinePitch, 32, int64_t(gLinePitch) * f, 344, 255);
    }
    return;
  }
  WindowLayoutItem& icon = gWindowLayout[LayoutIcon];
  // The icon record does not look at gClickWait, unlike the fixed icon in the other branch.
  if (icon.shown) {
    DrawIconRecord(icon);
  } else if (gClickWait != 0) {
    NoteRowsThatMove(540, 32);
    // Auto mode uses frames 4 to 7 of the same sheet row, so frame 2 becomes 6. The rows noted
    // above must match the rows drawn here.
    DrawPart(706, 540, gLinePitch, 32, int64_t(gLinePitch) * (gAutoMode ? f + 4 : f), 300, 255);
  }
}

void DrawLinkCounter(const LinkItem& item) {
  const int64_t w = item.width;
  auto glyph = [&](int64_t g, int64_t x) { DrawPart(x, item.y, w, item.height, item.sourceX + g * w, item.sourceY, 255); };
  const int total = std::clamp<int32_t>(item.total, 0, 99), count = std::clamp<int32_t>(item.count, 0, 99);
  const int64_t x = item.x;
  // The counter is built from right to left, ending with the count. For total 12, count 7 and x
  // 500 the 2 stands at 500, the 1 at 491, the separator at 483 and the 7 at 475; a one-digit
  // total moves the separator to 490.
  glyph(total % 10, x);
  if (total / 10 != 0) glyph(total / 10, x - 9);
  const int64_t separator = total / 10 != 0 ? x - 17 : x - 10;
  glyph(10, separator);
  glyph(count % 10, separator - 8);
  if (count / 10 != 0) glyph(count / 10, separator - 17);
}

void DrawRollAnimation() {
  LayerState& roll = gLayers[LayerAnimeHover];
  const int32_t flags = roll.flags;
  if (flags == 0) return;
  const LayerState r = roll;
  // Frames per row and frame counts come from the screen scripts. Without them there is nothing to
  // draw, but the animation still runs its course: a play-once animation must release the script
  // that waits for it, or the menu freezes.
  const int64_t cycle = 2 * int64_t(std::max<int32_t>(r.speed, 0));
  if (r.image > 0 && r.speed > 0) {
    // A picture lasts two composed frames, hence the halving. A finished play-once run shows frame
    // 0.
    const int64_t g = (flags & (0x20 | 0x40)) ? 0 : std::max<int32_t>(r.alpha, 0) / 2;
    DrawPart(r.value0, r.value1, r.value4, r.value5, r.value2 + (g % r.image) * r.value4,
             r.value3 + (g / r.image) * r.value5, 255);
  }
  if (flags & 0x1) {
    roll.alpha = cycle > 0 ? int32_t((std::max<int64_t>(r.alpha, 0) + 1) % cycle) : 0;
  } else if (flags & 0x10) {
    // With 3 frames the cycle is 6: six calls run alpha from 0 to 5, and the sixth switches to
    // 0x20. A cycle of 0 switches on the first call.
    if (r.alpha < cycle - 1) {
      roll.alpha = Next(r.alpha);
    } else {
      roll.flags = 0x20;
      roll.alpha = 0;
    }
  } else if (flags & 0x20) {
    roll.alpha = Next(r.alpha);
    // The script is released one call after the run ends. State 0x40 matches none of these
    // branches, so the release happens once per run.
    gScriptReady = 1;
    roll.flags = 0x40;
  }
}

void DrawMenuHighlights(const LayerState& highlight) {
  DrawHighlight(highlight, 255);
  const int32_t hovered = highlight.speed;
  if (hovered >= 0 && hovered < kLinkItemCount) {
    const LinkItem& item = gLinkItems[size_t(hovered)];
    if (item.kind != 0) DrawLinkCounter(item);
  }
  DrawRollAnimation();
}

void DrawTimedChoice() {
  const int32_t flags = gTimedChoice.flags;
  if (flags & 1) {
    const int64_t elapsed = std::max<int64_t>(Now() - gTimedChoice.start, 0);
    // A limit under 488 ms would give a divisor of 0.
    const int64_t divisor = std::max<int32_t>(gTimedChoice.limit / 488, 1);
    // The marker has 616 - 128 = 488 pixels to cross, so limit / 488 is the time per pixel. The
    // division rounds down, so it may arrive early: a limit of 1000 gives 2 ms a pixel and the end
    // after 976 ms.
    const int64_t x = std::min<int64_t>(elapsed / divisor + 128, 616);
    DrawPart(x, 358, 24, 24, 96 + 24 * IconFrame(elapsed), 350, 255);
  } else if (flags & 2) {
    const int digit = std::clamp<int32_t>(gTimedChoice.digit, 0, 9);
    DrawPart(gFrameWidth - 24, 358, 24, 24, 96 + 24 * digit, 350, 255);
  }
}

// ---- title animations -----------------------------------------------------------------------------

void StepTitleAnimation(TitleAnimation& a) {
  const int32_t steps = std::min<int32_t>(a.steps, kTitleAnimationSteps);
  // An animation without steps or cells is not played.
  if (steps <= 0 || a.cells <= 0) return;
  if (a.state & 1) {
    // Restarts at step 0 if the stored index lies outside the steps, which also keeps the table
    // access below in range.
    if (a.step < 0 || a.step >= steps) a.step = 0;
    const TitleAnimationStep& s = a.stepTable[size_t(a.step)];
    const int64_t cell = std::max<int32_t>(a.cellCounter, 0) / 2;
    DrawPart(s.x + int64_t(s.dx) * a.tick, s.y + int64_t(s.dy) * a.tick, s.width, s.height,
             s.sourceX + cell * a.cellWidth, s.sourceY, 255);
    a.tick = Next(a.tick);
    // The cell counter wraps at two calls per cell and is not reset between steps or by the pause,
    // so the cells run on independently of the movement.
    a.cellCounter = int32_t((std::max<int64_t>(a.cellCounter, 0) + 1) % (2 * int64_t(a.cells)));
    if (a.tick >= s.ticks) {
      a.tick = 0;
      if (++a.step >= steps) {
        // The step index is left equal to the step count during the pause; the branch below sets
        // it back to 0 before playing resumes.
        a.state = 2;
        a.tick = 0;
      }
    }
  } else if (a.state & 2) {
    a.tick = Next(a.tick);
    if (a.tick >= a.pause) {
      a.state = 1;
      a.step = 0;
      a.tick = 0;
    }
  }
}

}  // namespace

int TickChoiceTimers() {
  ScreenObject& countdown = gScreenObjects[kCountdownRecord];
  const int32_t mode = gGameMode;
  if (CountdownMode(mode) && (countdown.state & 1)) {
    // kindValue0 counts frames, extra is the frames per step and kindValue1 the steps left. The
    // test is for equality, so the count must start below extra.
    if (++countdown.kindValue0 == countdown.extra) {
      countdown.kindValue0 = 0;
      // The end is -1 and not 0, so step 0 lasts its full time too: 3 steps of 8 frames end after
      // 32 frames. State 16 has neither bit tested here, which stops the timer, but being non-zero
      // it keeps the record drawn.
      if (--countdown.kindValue1 == -1) countdown.state = 16;
    }
  } else if (mode == GameModeAnimating && (countdown.state & 2)) {
    // The slide-out delay reuses the frame counter kindValue0. State 4 afterwards prevents a
    // second start.
    if (++countdown.kindValue0 >= kSlideOutDelayFrames) {
      countdown.state = 4;
      LayerState& choice = gLayers[LayerChoice];
      // DrawChoices reads speed as the number of boxes with texts, so 0 leaves the texts out.
      choice.speed = 0;
      choice.alpha = 5;
      choice.flags = LayerEffectChoiceSlide;
      gActiveLayer = LayerChoice;
      // DrawChoices reads the highlight after the count-down, so the highlight is already gone in
      // this frame.
      gLayers[LayerMenuHighlight].flags = 0;
      gScreenObjects[0].state = 4;
      LayerState& icons = gLayers[LayerWindowIcons];
      if (icons.flags & LayerEffectShown)
        icons.value2 = (icons.image == 1 || gLayers[LayerQuickSave].flags != 0) ? 28 : 0;
    }
  }
  return 1;
}

void DrawAdventureObjects() {
  const int32_t mode = gGameMode;
  const bool objects = On(gLayers[LayerObjects]);
  if (mode == GameModeMenu || mode == GameModeMenuAlt || mode == GameModePartsEffect) {
    if (objects) DrawMenuObjects();
  } else if (mode == GameModeLoadMenu || mode == GameModeLoadMenuExit) {
    if (objects) DrawLoadMenu();
  } else if (mode == GameModeOmakeMenu) {
    // The extra menu is drawn even while the objects layer is off, unlike the other branches of
    // this chain.
    DrawExtraMenu();
  } else if (objects) {
    if (mode == GameModeTempMovie || mode == GameModeTempMovieNoInput)
      DrawTempMovieObjects();
    else if (gBackgroundMode == 0x1000)
      DrawCountedMovieButtons();
  }
  // Choices and link menus stand outside the chain above, so they neither depend on the objects
  // layer nor suppress what it drew; they come on top.
  if (IsChoiceScreen(mode)) DrawChoices();
  if (mode == GameModeLinkMenu || mode == GameModeLinkChosen || mode == GameModeLinkMenuAlt) DrawLinkMenu();
}

void DrawAdventureHighlights() {
  const LayerState highlight = gLayers[LayerMenuHighlight];
  // With the highlight layer hidden nothing below runs, including the roll animation, so a script
  // waiting for that animation is not released until the layer shows again.
  if (!Shown(highlight)) return;
  const int32_t mode = gGameMode;
  if ((mode == GameModeText || mode == GameModeTextReplay || mode == GameModePictureView) && gWindowState != 0)
    DrawClickWaitIcon(highlight);
  // The range test relies on the numeric order of the modes: a mode added between these two gets
  // menu highlights as well.
  if (mode == GameModeMenu || mode == GameModeMenuAlt || (mode >= GameModeFlagMenu && mode <= GameModeMenuChosen))
    DrawMenuHighlights(highlight);
  if (mode == GameModeBacklogView)
    DrawPart(706, 540, gLinePitch, 32, int64_t(gLinePitch) * (IconFrame(Now() - highlight.image) + 8), 300, 255);
  DrawTimedChoice();
}

void DrawTitleAnimations() {
  for (TitleAnimation& a : gTitleAnimations) StepTitleAnimation(a);
}

void DrawFrameAnimations() {
  // The raw modes show their frames through the animation buffer; the framed ones draw the current
  // frame's rectangle of the parts sheet here. The mode bits decide in the order the step tests them.
  // A stopped record (mode 0) draws nothing; one that the step leaves still shows its frame.
  constexpr int32_t kFramedModes = FrameAnimLoop | FrameAnimLoopPauses | FrameAnimPause;
  constexpr int32_t kRawModes = FrameAnimRawLoop | FrameAnimRawLoopPauses | FrameAnimRawPause | FrameAnimRawOnce |
                                FrameAnimAfterOnce;
  for (const FrameAnimation& a : gFrameAnimations) {
    // The framed bits win when both kinds are set, and a non-zero mode with neither kind is drawn
    // as well.
    if (a.mode == 0 || ((a.mode & kFramedModes) == 0 && (a.mode & kRawModes) != 0)) continue;
    if (a.current < 0 || a.current >= kFrameAnimationFrames) continue;
    // The frame's values as its SetFrame statement wrote them: source x, source y, x, y, width, height.
    const std::array<int32_t, 6>& v = a.frames[size_t(a.current)].extra;
    DrawPart(v[2], v[3], v[4], v[5], v[0], v[1], 255);
  }
}
