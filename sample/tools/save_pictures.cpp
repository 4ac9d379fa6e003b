#include "sample/tools/save_pictures.h"

#include <string>

namespace sample {
namespace {

constexpr int W = 800, H = 600;
constexpr Rgba kInk{230, 235, 250, 255};
constexpr Rgba kFrame{170, 190, 250, 255};

// The slot rows the screen scripts place at (60, 120 + 40 k): their digits go at x 16 to 46.
constexpr int kSlots = 6, kSlotX = 60, kSlotY = 120, kSlotStep = 40;
// The title's load menu has the quick-save slot below the six, a little apart.
constexpr int kQuickGap = 20;

void Button(Canvas& c, int x, int y, const char* text, Rgba face, Rgba ink) {
  c.FillRoundRect(x, y, 96, 32, 8, kFrame);
  c.FillRoundRect(x + 2, y + 2, 92, 28, 6, face);
  c.PaintText(x + (96 - Canvas::TextWidth(text, 2)) / 2, y + 9, text, 2, ink);
}

}  // namespace

Canvas DrawSaveScreen(bool load) {
  Canvas c(W, H);
  const Rgba top = load ? Rgba{20, 44, 40, 255} : Rgba{44, 24, 52, 255};
  c.VerticalGradient(0, 0, W, H, top, {8, 10, 24, 255});
  c.PaintText(40, 40, load ? "LOAD" : "SAVE", 5, kInk);
  for (int k = 0; k < kSlots; ++k) {
    const int y = kSlotY + kSlotStep * k;
    c.FillRoundRect(8, y - 6, 496, 34, 6, {30, 34, 70, 255});
    c.OutlineRoundRect(8, y - 6, 496, 34, 6, kFrame);
  }
  // The preview: the thumbnail at (518, 128), 256 x 192, and the date below it.
  c.FillRect(514, 124, 264, 200, kFrame);
  c.FillRect(518, 128, 256, 192, {0, 0, 0, 255});
  c.FillRoundRect(530, 330, 248, 80, 8, {30, 34, 70, 255});
  Button(c, 560, 540, load ? "SAVE" : "LOAD", {28, 38, 80, 255}, kInk);
  Button(c, 680, 540, "BACK", {28, 38, 80, 255}, kInk);
  return c;
}

Canvas DrawLoadMenuScreen() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, H, {20, 44, 40, 255}, {8, 10, 24, 255});
  c.PaintText(40, 40, "LOAD", 5, kInk);
  for (int k = 0; k <= kSlots; ++k) {
    const int y = kSlotY + kSlotStep * k + (k == kSlots ? kQuickGap : 0);
    c.FillRoundRect(8, y - 6, 496, 34, 6, {30, 34, 70, 255});
    c.OutlineRoundRect(8, y - 6, 496, 34, 6, kFrame);
  }
  c.PaintText(16, kSlotY + kSlotStep * kSlots + kQuickGap - 22, "QUICK SAVE", 1, kInk);
  // The quick save's row has no number: its look (a sheet object) fills the place of the label.
  c.FillRect(514, 124, 264, 200, kFrame);
  c.FillRect(518, 128, 256, 192, {0, 0, 0, 255});
  c.FillRoundRect(530, 330, 248, 80, 8, {30, 34, 70, 255});
  Button(c, 680, 540, "BACK", {28, 38, 80, 255}, kInk);
  return c;
}

Canvas DrawSaveSheet() {
  Canvas c(W, H, {0, 0, 0, 0});
  Button(c, 0, 0, "BACK", {240, 170, 90, 255}, {40, 20, 10, 255});
  Button(c, 0, 40, "SWITCH", {240, 170, 90, 255}, {40, 20, 10, 255});
  // The lit slot: a warm bar, half see-through, over the row.
  c.FillRoundRect(240, 520, 440, 31, 6, {240, 170, 90, 110});
  c.OutlineRoundRect(240, 520, 440, 31, 6, {255, 210, 140, 255});
  // For the title's load menu: its lit slot bar at (400, 0), to the sheet's edge, and the colour of its slot
  // labels at (416, 552), 32 x 32.
  c.FillRoundRect(400, 0, W - 400, 20, 5, {240, 170, 90, 110});
  c.FillRect(416, 552, 32, 32, kInk);
  // The title's load menu's quick-save row, 240 x 24: at (240, 100) when there is a quick save, and left
  // of it the look without one.
  c.FillRoundRect(240, 100, 240, 24, 6, {28, 38, 80, 255});
  c.OutlineRoundRect(240, 100, 240, 24, 6, kFrame);
  c.PaintText(240 + (240 - Canvas::TextWidth("LOAD IT", 2)) / 2, 105, "LOAD IT", 2, kInk);
  c.FillRoundRect(0, 100, 240, 24, 6, {24, 26, 40, 255});
  c.PaintText((240 - Canvas::TextWidth("NONE YET", 2)) / 2, 105, "NONE YET", 2, {110, 115, 130, 255});
  for (int d = 0; d < 10; ++d) c.PaintText(640 + 16 * d + 3, 584 + 1, std::to_string(d), 2, {255, 238, 210, 255});
  return c;
}

}  // namespace sample
