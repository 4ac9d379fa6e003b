#include "sample/tools/settings_pictures.h"

namespace sample {
namespace {

constexpr int W = 800, H = 600;
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kInk{220, 228, 255, 255};
constexpr Rgba kEdge{150, 170, 230, 255};
constexpr Rgba kRest{40, 54, 100, 235};
constexpr Rgba kLit{236, 170, 70, 255};
constexpr Rgba kLitInk{40, 24, 8, 255};

struct Button {
  int x, y, w, h;
  const char* label;
};
// The buttons that show a lit look while their setting holds (text speed, music and sound on,
// window or full screen, what Ctrl skips), and those that only act (help, default, reset, return).
// Text speed 0 shows a page at once and 3 types it slowest.
constexpr Button kChoices[] = {
    {280, 120, 80, 24, "MAX"},  {368, 120, 80, 24, "FAST"},  {456, 120, 80, 24, "MID"},
    {544, 120, 80, 24, "SLOW"}, {280, 170, 64, 24, "ON"},    {280, 210, 64, 24, "ON"},
    {280, 400, 96, 24, "WINDOW"}, {384, 400, 96, 24, "FULL"}, {280, 450, 80, 24, "ALL"},
    {368, 450, 80, 24, "READ"},
};
constexpr Button kActions[] = {
    {40, 540, 96, 32, "HELP"}, {152, 540, 96, 32, "DEFAULT"}, {264, 540, 96, 32, "RESET"}, {640, 540, 120, 32, "RETURN"},
};
constexpr int kStepX = 352, kStepPitch = 18, kStepW = 16, kStepH = 24, kSteps = 21;
constexpr int kStepRows[] = {170, 210};
constexpr int kSliderX = 240, kSliderY = 258, kSliderPitch = 28;

void DrawFace(Canvas& c, const Button& b, Rgba fill, Rgba ink) {
  c.FillRoundRect(b.x, b.y, b.w, b.h, 4, kEdge);
  c.FillRoundRect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, 3, fill);
  c.PaintText(b.x + (b.w - Canvas::TextWidth(b.label, 1)) / 2, b.y + (b.h - 7) / 2, b.label, 1, ink);
}

void Frame(Canvas& c, int x, int y, int w, int h, Rgba ink) {
  c.FillRect(x, y, w, 2, ink);
  c.FillRect(x, y + h - 2, w, 2, ink);
  c.FillRect(x, y, 2, h, ink);
  c.FillRect(x + w - 2, y, 2, h, ink);
}

}  // namespace

Canvas DrawSettingsBackground() {
  Canvas c(W, H, {16, 20, 44, 225});
  c.PaintText(40, 40, "SETTINGS", 3, {255, 255, 255, 255});
  const struct {
    int y;
    const char* text;
  } labels[] = {{124, "TEXT SPEED"}, {174, "MUSIC"}, {214, "SOUND"}, {262, "WINDOW"}, {404, "SCREEN"}, {454, "SKIP"}};
  for (const auto& l : labels) c.PaintText(40, l.y, l.text, 2, kInk);
  for (const Button& b : kChoices) DrawFace(c, b, kRest, {150, 160, 200, 255});
  for (const Button& b : kActions) DrawFace(c, b, kRest, kInk);
  for (int y : kStepRows)
    for (int k = 0; k < kSteps; ++k) Frame(c, kStepX + kStepPitch * k, y, kStepW, kStepH, {90, 104, 160, 255});
  const char* names[] = {"R", "G", "B", "A"};
  for (int k = 0; k < 4; ++k) {
    const int y = kSliderY + kSliderPitch * k;
    c.PaintText(216, y + 3, names[k], 2, kInk);
    c.FillRect(kSliderX, y + 9, 256 + 16, 2, kEdge);
  }
  return c;
}

Canvas DrawSettingsSheet() {
  Canvas c(W, H, kClear);
  // Lit looks where their buttons are on the screen.
  for (const Button& b : kChoices) DrawFace(c, b, kLit, kLitInk);
  for (int y : kStepRows)
    for (int k = 0; k < kSteps; ++k)
      c.FillRect(kStepX + kStepPitch * k + 2, y + 2, kStepW - 4, kStepH - 4, Mix(kLit, {255, 90, 60, 255}, k, kSteps));
  // Hover frames, one per button size, along the top edge.
  const struct {
    int x, w, h;
  } frames[] = {{0, 80, 24}, {88, 64, 24}, {160, 96, 24}, {264, 96, 32}, {368, 120, 32}};
  for (const auto& f : frames) Frame(c, f.x, 0, f.w, f.h, {255, 255, 255, 255});
  // The slider knob, 16 x 20.
  c.FillRoundRect(600, 0, 16, 20, 3, {255, 255, 255, 255});
  c.FillRoundRect(602, 2, 12, 16, 2, kLit);
  // The colour sample's frame, and the sample's shape at the sheet's bottom-left corner, where the
  // engine paints the window colour.
  Frame(c, 0, 380, 256, 96, {255, 255, 255, 255});
  c.PaintText(16, 380 + 40, "MESSAGE WINDOW", 1, {255, 255, 255, 255});
  c.FillRoundRect(0, H - 1 - 96, 256, 96, 8, {255, 255, 255, 255});
  return c;
}

}  // namespace sample
