#include "sample/tools/chart_log_pictures.h"

#include <string>

#include "sample/tools/pictures.h"

namespace sample {
namespace {

constexpr int W = kScreenWidth, H = kScreenHeight;
constexpr Rgba kClear{0, 0, 0, 0};

// The scene boxes of the chart (menus.txt entry 60 places them at the same rectangles).
struct Box {
  int x, y;
  const char* label;
  Rgba colour;
};
constexpr int kBoxW = 64, kBoxH = 56;
constexpr Box kBoxes[] = {{160, 200, "1", {230, 170, 80, 255}},
                          {360, 200, "2", {110, 170, 230, 255}},
                          {560, 200, "3", {200, 120, 200, 255}}};

// A caption plate: a dark band across the middle of the screen.
Canvas DrawCaptionPlate() {
  Canvas c(W, H, kClear);
  c.FillRect(0, 240, W, 120, {10, 20, 40, 200});
  c.FillRect(0, 240, W, 2, {200, 200, 230, 255});
  c.FillRect(0, 358, W, 2, {200, 200, 230, 255});
  return c;
}

Canvas DrawChartBackground() {
  Canvas c(W, H);
  c.VerticalGradient(0, 0, W, H, {20, 50, 40, 255}, {10, 25, 30, 255});
  for (int x = 0; x < W; x += 40) c.FillRect(x, 0, 1, H, {30, 70, 60, 255});
  for (int y = 0; y < H; y += 40) c.FillRect(0, y, W, 1, {30, 70, 60, 255});
  c.PaintText(40, 40, "SCENE CHART", 4, {220, 240, 220, 255});
  // The lines between the scenes, and the empty places of the locked ones.
  c.FillRect(kBoxes[0].x + kBoxW, kBoxes[0].y + kBoxH / 2, kBoxes[2].x - kBoxes[0].x - kBoxW, 3, {90, 140, 110, 255});
  for (const Box& b : kBoxes) c.OutlineRoundRect(b.x, b.y, kBoxW, kBoxH, 6, {90, 140, 110, 255});
  c.FillRoundRect(640, 540, 120, 40, 8, {40, 80, 70, 255});
  c.PaintText(672, 553, "EXIT", 2, {200, 220, 200, 255});
  return c;
}

// Chart image 1: every box as it looks once unlocked, at its own place.
Canvas DrawChartBoxes() {
  Canvas c(W, H, kClear);
  for (const Box& b : kBoxes) {
    c.FillRoundRect(b.x, b.y, kBoxW, kBoxH + 1, 6, b.colour);
    c.PaintText(b.x + 26, b.y + 18, b.label, 3, {30, 30, 40, 255});
  }
  return c;
}

// Chart image 2: the marker (0, 0), the marker of box 0 (0, 100), the box highlight (64, 0), the
// exit button's lit look (0, 200), and the save and load buttons of the chart of its own, normal at
// (0, 260) and (0, 310), lit at (200, 260) and (200, 310). The chart draws each 41 rows.
Canvas DrawChartSheet() {
  Canvas c(W, H, kClear);
  for (int y : {0, 100}) {
    c.FillRect(0, y, kBoxW, 4, {255, 240, 120, 255});
    c.FillRect(0, y + kBoxH - 3, kBoxW, 4, {255, 240, 120, 255});
  }
  c.PaintTriangle(24, 100 + 8, 40, 100 + 8, 32, 100 + 20, {255, 240, 120, 255});
  c.FillRect(64, 0, kBoxW, kBoxH + 1, {255, 255, 255, 90});
  c.FillRect(64, 0, kBoxW, 3, {255, 255, 255, 255});
  c.FillRect(64, kBoxH - 2, kBoxW, 3, {255, 255, 255, 255});
  c.FillRoundRect(0, 200, 120, 41, 8, {90, 170, 140, 255});
  c.PaintText(32, 213, "EXIT", 2, {255, 255, 255, 255});
  const char* const buttons[] = {"SAVE", "LOAD"};
  for (int k = 0; k < 2; ++k) {
    const int y = 260 + 50 * k, textX = (120 - Canvas::TextWidth(buttons[k], 2)) / 2;
    c.FillRoundRect(0, y, 120, 41, 8, {40, 80, 70, 255});
    c.PaintText(textX, y + 13, buttons[k], 2, {200, 220, 200, 255});
    c.FillRoundRect(200, y, 120, 41, 8, {90, 170, 140, 255});
    c.PaintText(200 + textX, y + 13, buttons[k], 2, {255, 255, 255, 255});
  }
  return c;
}

// A scene's preview: a small view of the place at the sprite's top left, 160 x 120.
Canvas DrawPreview(Rgba sky, Rgba ground, const char* label) {
  Canvas c(W, H, kClear);
  c.VerticalGradient(0, 0, 160, 80, sky, {240, 240, 250, 255});
  c.FillRect(0, 80, 160, 40, ground);
  c.OutlineRoundRect(0, 0, 160, 120, 4, {255, 255, 255, 255});
  c.PaintText(8, 8, label, 2, {30, 30, 60, 255});
  return c;
}

// The name-plate atlas: the plate at the top, then the names, three to a row of 256 x 32 cells
// (name n at x 256 x ((n - 1) mod 3), y 32 + 32 x ((n - 1) div 3)): 1 Mina, 2 Sora.
Canvas DrawNameAtlas() {
  Canvas c(W, H, kClear);
  c.FillRoundRect(0, 0, 256, 32, 8, {30, 40, 90, 200});
  // The names stand in the atlas under the numbers the story gives its plates (the parts sheet's
  // cells 37 and 29). Once loaded the atlas stays for the run, so every plate of the game, before
  // the template scene or in a save made before it, is then drawn from here and must find its name.
  const struct {
    int number;
    const char* name;
  } names[] = {{37, "ミナ"}, {29, "ソラ"}};
  for (const auto& [n, name] : names) {
    const int x = 256 * ((n - 1) % 3), y = 32 + 32 * ((n - 1) / 3);
    c.FillRoundRect(x, y, 256, 32, 8, {30, 40, 90, 220});
    c.PaintKana(x + 16, y + 4, name, 2, {255, 255, 255, 255});
  }
  return c;
}

}  // namespace

// The log's picture over the frozen game screen: a dark veil, four page bands and the two arrows. The
// heading stands in the column between the arrows, the one place the pages never reach. The live
// page's message window lies under the newest page: the veil is solid over it, else that page's text
// and the window's buttons show through the newest page of the log.
Canvas DrawLogPicture() {
  Canvas c(W, H, {8, 12, 30, 190});
  c.FillRect(0, kLogWindowTop, W, H - kLogWindowTop, {12, 18, 40, 255});
  for (int k = 0; k < 4; ++k) c.FillRect(0, 440 - 146 * k, 720, 2, {120, 130, 180, 255});
  c.FillRoundRect(736, 21, 62, 42, 8, {60, 70, 120, 255});
  c.PaintTriangle(767, 28, 748, 56, 786, 56, {230, 230, 255, 255});
  c.FillRoundRect(736, 516, 62, 62, 8, {60, 70, 120, 255});
  c.PaintTriangle(748, 530, 786, 530, 767, 566, {230, 230, 255, 255});
  c.PaintText(767 - Canvas::TextWidth("LOG", 3) / 2, 96, "LOG", 3, {220, 220, 240, 255});
  return c;
}

void AddChartAndLogPictures(std::vector<std::function<Canvas()>>& screens,
                            std::vector<std::function<Canvas()>>& sprites, const std::function<Canvas()>& empty) {
  if (screens.size() < 63) screens.resize(63, empty);
  if (sprites.size() < 68) sprites.resize(68, empty);
  sprites[60] = DrawCaptionPlate;
  sprites[61] = DrawLogPicture;
  screens[62] = DrawChartBackground;
  sprites[63] = DrawChartBoxes;
  sprites[64] = DrawChartSheet;
  sprites[65] = [] { return DrawPreview({120, 170, 230, 255}, {90, 160, 80, 255}, "HILL"); };
  sprites[66] = [] { return DrawPreview({230, 170, 120, 255}, {150, 120, 90, 255}, "TOWN"); };
  sprites[67] = DrawNameAtlas;
}

}  // namespace sample
